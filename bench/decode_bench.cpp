// Decoding speed: the installer's reader and decompressor against zlib's inflate on the
// same files, side by side. The corpus is built from files on this machine, sorted by
// path so that a machine gives the same corpus every run: C headers (text), programs
// (binaries) and gzip files (already compressed), about 52 MB in all. Each file becomes
// one entry of a non-solid archive made by qvxpack, and one zlib stream (level 9).
//
// Also: `bench_decode_bench --write-archives DIR` writes the three corpus archives to DIR
// (text.ace, binary.ace, compressed.ace); `bench_decode_bench --peak-memory ARCHIVE`
// decodes every entry of an archive file the way the installer does (reading it in place)
// and prints the peak resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/qvxpack/ace_archive.h"
#include "ace/ace_reader.h"
#include "ace/decompressor.h"
#include "core/state.h"

namespace fs = std::filesystem;

namespace {

struct CorpusFile {
  std::string name;
  std::vector<unsigned char> data;
  std::vector<unsigned char> deflated;
};

struct Category {
  std::vector<CorpusFile> files;
  std::vector<unsigned char> archive;
  size_t bytes = 0;
};

struct Source {
  const char* name;
  std::vector<const char*> roots;
  const char* suffix;  // only files ending so; empty for any
  size_t budget;       // bytes to take
};

const Source sources[] = {
    {"text", {"/usr/include"}, "", 24u << 20},
    {"binary", {"/usr/bin", "/usr/lib/x86_64-linux-gnu"}, "", 20u << 20},
    {"compressed", {"/usr/share/doc", "/usr/share/man"}, ".gz", 8u << 20},
};

std::vector<unsigned char> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> deflate_file(const std::vector<unsigned char>& data) {
  uLongf size = compressBound(data.size());
  std::vector<unsigned char> out(size);
  compress2(out.data(), &size, data.data(), data.size(), 9);
  out.resize(size);
  return out;
}

Category build_category(const Source& s) {
  std::vector<fs::path> paths;
  for (const char* root : s.roots) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
      std::string p = it->path().string();
      if (*s.suffix && !p.ends_with(s.suffix)) continue;
      auto size = it->file_size(ec);
      if (ec || size == 0 || size > (8u << 20)) continue;
      paths.push_back(it->path());
    }
  }
  std::sort(paths.begin(), paths.end());
  Category c;
  std::vector<qvxpack::archive_entry> entries;
  for (const fs::path& p : paths) {
    if (c.bytes >= s.budget) break;
    CorpusFile f;
    f.name = std::to_string(c.files.size());
    f.data = slurp(p);
    if (f.data.empty()) continue;
    f.deflated = deflate_file(f.data);
    c.bytes += f.data.size();
    entries.push_back({f.name, f.data});
    c.files.push_back(std::move(f));
  }
  qvxpack::archive_options options;
  std::string error;
  if (!qvxpack::write_archive(entries, options, c.archive, error)) {
    std::fprintf(stderr, "cannot build the %s archive: %s\n", s.name, error.c_str());
    std::exit(1);
  }
  std::fprintf(stderr, "%s: %zu files, %.1f MB, archive %.1f MB, zlib -9 %.1f MB\n", s.name, c.files.size(),
               c.bytes / 1e6, c.archive.size() / 1e6, [&] {
                 size_t z = 0;
                 for (auto& f : c.files) z += f.deflated.size();
                 return z / 1e6;
               }());
  return c;
}

std::map<std::string, Category>& corpus() {
  static std::map<std::string, Category> all = [] {
    std::map<std::string, Category> m;
    for (const Source& s : sources) m[s.name] = build_category(s);
    return m;
  }();
  return all;
}

// The installer's working storage for one package run.
struct Storage {
  std::vector<unsigned char> header = std::vector<unsigned char>(ACE_HEADER_BUFFER_SIZE);
  std::vector<unsigned char> scratch = std::vector<unsigned char>(ACE_SCRATCH_BUFFER_SIZE);
  std::vector<std::uint32_t> bits = std::vector<std::uint32_t>(DEC_BIT_BUFFER_WORDS);
};

// Walks the archive standing in `stream` and decodes every file entry as the installer's
// verify step does. Returns the bytes decoded; counts entries whose CRC does not match.
size_t decode_archive(FILE* stream, long size, int& crc_errors) {
  static Storage storage;
  own_executable_stream = stream;
  package_archive_offset = 0;
  package_archive_size = (int)size;
  extraction_error_code = 0;
  ace_reset_state();
  dec_reset_state();
  ace_header_buffer = storage.header.data();
  ace_scratch_buffer = storage.scratch.data();
  dec_bit_buffer = storage.bits.data();
  ace_crc32_init();
  dec_init();
  size_t total = 0;
  unsigned char block[DEC_BLOCK_CAPACITY];
  ace_open();
  if (ace_find_archive()) {
    while (extraction_error_code == 0 && ace_next_header()) {
      if (ace_header_record.header_type != ACE_HEADER_FILE) continue;
      dec_begin_file();
      unsigned n;
      while (extraction_error_code == 0 && (n = dec_read_block(block, DEC_BLOCK_CAPACITY)) != 0) total += n;
      if (dec_data_crc != ace_header_record.data_crc) crc_errors++;
    }
  }
  ace_rewind();
  dec_release();
  return total;
}

void BM_ace_decode(benchmark::State& state, const std::string& name) {
  Category& c = corpus()[name];
  FILE* stream = fmemopen(c.archive.data(), c.archive.size(), "rb");
  int crc_errors = 0;
  for (auto _ : state) {
    size_t n = decode_archive(stream, (long)c.archive.size(), crc_errors);
    if (n != c.bytes || crc_errors) {
      state.SkipWithError("decoded data differ");
      break;
    }
  }
  std::fclose(stream);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.bytes);
}

void BM_zlib_inflate(benchmark::State& state, const std::string& name) {
  Category& c = corpus()[name];
  std::vector<unsigned char> out;
  for (auto _ : state) {
    for (const CorpusFile& f : c.files) {
      out.resize(f.data.size());
      uLongf size = out.size();
      if (uncompress(out.data(), &size, f.deflated.data(), f.deflated.size()) != Z_OK || size != f.data.size()) {
        state.SkipWithError("inflate failed");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.bytes);
}

int peak_memory(const char* path) {
  struct rusage before;
  getrusage(RUSAGE_SELF, &before);
  FILE* stream = (std::fopen)(path, "rb");
  if (stream == nullptr) {
    std::perror(path);
    return 1;
  }
  std::fseek(stream, 0, SEEK_END);
  long size = std::ftell(stream);
  int crc_errors = 0;
  size_t total = decode_archive(stream, size, crc_errors);
  std::fclose(stream);
  struct rusage after;
  getrusage(RUSAGE_SELF, &after);
  std::printf("decoded %zu bytes from %ld, %d CRC errors\npeak resident memory: %ld KiB before, %ld KiB after\n",
              total, size, crc_errors, before.ru_maxrss, after.ru_maxrss);
  return crc_errors ? 1 : 0;
}

}  // namespace

int write_archives(const char* dir) {
  for (const Source& s : sources) {
    fs::path p = fs::path(dir) / (std::string(s.name) + ".ace");
    const auto& a = corpus()[s.name].archive;
    FILE* out = (std::fopen)(p.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(a.data(), 1, a.size(), out) == a.size();
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", p.c_str());
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return peak_memory(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--write-archives") == 0) return write_archives(argv[2]);
  for (const Source& s : sources) {
    benchmark::RegisterBenchmark((std::string("ace_decode/") + s.name).c_str(), BM_ace_decode, std::string(s.name))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("zlib_inflate/") + s.name).c_str(), BM_zlib_inflate,
                                 std::string(s.name))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
