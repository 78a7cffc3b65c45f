// The compression benchmark's corpus: at least 50 MB of text, program binaries and
// already-compressed files taken from the machine in a fixed order (sorted paths, fixed
// byte budgets), topped up with generated data where the machine has too little.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace compress_bench {

struct corpus_file {
  std::string name;
  std::vector<unsigned char> data;
};

// Reads at most `limit` bytes from the start of the file: the vector is sized first and then cut
// to what was read, so a short file, or one that cannot be opened, gives fewer bytes or none.
inline std::vector<unsigned char> read_head(const std::filesystem::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> out(limit);
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(limit));
  out.resize(std::size_t(in.gcount()));
  return out;
}

// Case-sensitive suffix test; the path must be longer than the suffix, so a bare ".gz" does not
// match.
inline bool has_extension(const std::string& path, std::initializer_list<const char*> list) {
  for (const char* ext : list)
    if (path.size() > std::char_traits<char>::length(ext) &&
        path.compare(path.size() - std::char_traits<char>::length(ext), std::string::npos, ext) == 0)
      return true;
  return false;
}

// Regular files under `roots` in sorted order that `wanted` accepts, until `budget`
// bytes are taken; each file is cut at `per_file` bytes.
inline void collect(const std::vector<std::string>& roots,
                    const std::function<bool(const std::string&, const std::vector<unsigned char>&)>& wanted,
                    std::size_t budget, std::size_t per_file, const std::string& label,
                    std::vector<corpus_file>& out) {
  namespace fs = std::filesystem;
  // Paths from every root are sorted together, so what fits the budget does not depend on
  // directory order; an iteration error ends only the walk of its root.
  std::vector<std::string> paths;
  for (const std::string& root : roots) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      std::error_code ec2;
      if (it->is_regular_file(ec2) && !it->is_symlink(ec2)) paths.push_back(it->path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::size_t taken = 0;
  for (const std::string& path : paths) {
    if (taken >= budget) break;
    std::vector<unsigned char> head = read_head(path, 4096);
    // Files under 64 bytes are skipped, which also lets `wanted` read the first bytes of `head`
    // without a length check.
    if (head.size() < 64 || !wanted(path, head)) continue;
    // The last file is cut to the budget left, so `taken` never passes `budget`: with a 26 MiB
    // budget, 25.5 MiB taken and 1 MiB per file, 0.5 MiB is read.
    std::vector<unsigned char> data = read_head(path, std::min(per_file, budget - taken));
    taken += data.size();
    out.push_back({label + path, std::move(data)});
  }
}

inline std::vector<unsigned char> generated(std::size_t size, std::uint32_t seed) {
  std::vector<unsigned char> out;
  static const char* const words[] = {"display ", "driver ", "the ", "adapter ", "mode ",
                                      "install ", "of ", "colour ", "\n", "1024x768 "};
  while (out.size() < size) {
    // One xorshift step; a seed of 0 would stay 0 and repeat one word, which the seeds counted
    // from 1 in build_corpus avoid.
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    const char* w = words[seed % 10];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
  }
  // The last word may run past `size`; it is cut off here.
  out.resize(size);
  return out;
}

inline std::vector<corpus_file> build_corpus() {
  constexpr std::size_t mb = 1 << 20;
  std::vector<corpus_file> files;
  auto is_text = [](const std::string& path, const std::vector<unsigned char>& head) {
    // Text means no zero byte in the first 4096 bytes and none of these compressed extensions.
    if (has_extension(path, {".gz", ".xz", ".bz2", ".zst", ".png", ".jpg", ".svgz"})) return false;
    return std::find(head.begin(), head.end(), 0) == head.end();
  };
  auto is_elf = [](const std::string&, const std::vector<unsigned char>& head) {
    return head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  };
  auto is_packed = [](const std::string& path, const std::vector<unsigned char>&) {
    return has_extension(path, {".gz", ".xz", ".bz2", ".zst", ".png", ".jpg"});
  };
  collect({"/usr/share/doc", "/usr/include", "/usr/share/perl5", "/usr/share/cmake-3.25"},
          is_text, 26 * mb, mb, "text", files);
  collect({"/usr/bin", "/usr/lib/x86_64-linux-gnu"}, is_elf, 20 * mb, 4 * mb, "bin", files);
  collect({"/usr/share"}, is_packed, 8 * mb, mb, "packed", files);
  std::size_t total = 0;
  for (const corpus_file& f : files) total += f.data.size();
  // Tops up with 4 MiB generated files until 52 MiB: 40 MiB collected gives three files and ends
  // at exactly 52.
  for (std::uint32_t seed = 1; total < 52 * mb; ++seed) {
    files.push_back({"generated" + std::to_string(seed), generated(4 * mb, seed)});
    total += 4 * mb;
  }
  return files;
}

}  // namespace compress_bench
