// Reproducible test inputs for the compressor tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvxpack_test {

using bytes = std::vector<unsigned char>;

inline std::uint32_t next_random(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

inline bytes random_bytes(std::size_t size, std::uint32_t seed) {
  bytes out(size);
  for (auto& b : out) b = static_cast<unsigned char>(next_random(seed) >> 24);
  return out;
}

// Text made of a small vocabulary: repeats at all distances, skewed literals.
inline bytes text_bytes(std::size_t size, std::uint32_t seed) {
  static const char* const words[] = {
      "display", "driver", "the", "adapter", "Presentation", "Manager", "install", "of",
      "resolution", "colour", "DEVICE=", "C:\\OS2\\", "refresh", "and", "monitor", "a",
      "Workplace", "Shell", "folder", "setup", "CONFIG.SYS", "to", "is", "for", "\r\n"};
  bytes out;
  while (out.size() < size) {
    const char* w = words[next_random(seed) % (sizeof words / sizeof words[0])];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
    out.push_back(next_random(seed) % 7 == 0 ? ',' : ' ');
  }
  out.resize(size);
  return out;
}

// Structured binary data: records of little-endian numbers with small deltas and
// repeated opcode-like patterns.
inline bytes binary_bytes(std::size_t size, std::uint32_t seed) {
  bytes out;
  std::uint32_t value = 0x10000;
  while (out.size() < size) {
    value += next_random(seed) % 64;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    if (next_random(seed) % 3 == 0) {
      static const unsigned char pattern[] = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x08, 0x53, 0x56};
      out.insert(out.end(), pattern, pattern + 3 + next_random(seed) % 5);
    }
  }
  out.resize(size);
  return out;
}

}  // namespace qvxpack_test
