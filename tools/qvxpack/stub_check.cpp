/*
 * Scans a candidate stub file once, in overlapping blocks, for two texts: the stub mark, which
 * sets facts.ours, and the debug section name, which sets facts.debug_info. The mark is stored
 * inverted at compile time and flipped back just before the scan.
 */
#include "tools/qvxpack/stub_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/stub_mark.h"

namespace qvxpack {

namespace {

// The mark kept inverted, so that this program's own image does not pass for a stub.
constexpr auto inverted_mark = [] {
  // Each byte is inverted at compile time, and the string's closing zero is left out.
  constexpr char plain[] = STUB_MARK_TEXT;
  std::array<unsigned char, sizeof plain - 1> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(~plain[i]);
  return out;
}();

constexpr std::string_view debug_section_name = ".debug_info";

}  // namespace

bool inspect_stub(const std::string& path, stub_facts& facts, std::string& error) {
  facts = {};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) {
    error = "cannot open the stub " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string mark(inverted_mark.size(), '\0');
  for (std::size_t i = 0; i < mark.size(); ++i) mark[i] = static_cast<char>(~inverted_mark[i]);

  // Blocks that overlap by the longest text looked for, so no text is cut in two.
  const std::size_t overlap = std::max(mark.size(), debug_section_name.size());
  std::vector<char> window(64 * 1024 + overlap);
  std::size_t kept = 0;
  for (;;) {
    // New data is read in behind the bytes kept from the last block, and the whole window is
    // searched, so a text cut at a block edge is found whole in the next round.
    std::size_t n = std::fread(window.data() + kept, 1, window.size() - kept, in.get());
    std::string_view seen(window.data(), kept + n);
    facts.ours = facts.ours || seen.find(mark) != std::string_view::npos;
    facts.debug_info = facts.debug_info || seen.find(debug_section_name) != std::string_view::npos;
    // A read of zero bytes ends the loop only after the last window has been searched.
    if (n == 0) break;
    kept = std::min(overlap, seen.size());
    std::memmove(window.data(), seen.data() + seen.size() - kept, kept);
  }
  if (std::ferror(in.get())) {
    error = "cannot read the stub " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace qvxpack
