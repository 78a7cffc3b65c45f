// Bit output in the order the stub's decoder reads: little-endian 32-bit words, each
// filled from its most significant bit down.
#pragma once

#include <cstdint>
#include <vector>

namespace qvxpack {

struct bit_writer {
  std::vector<unsigned char>& out;
  std::uint64_t pending = 0;  // bits not yet written, right-aligned
  int count = 0;              // number of pending bits (< 32 between calls)

  explicit bit_writer(std::vector<unsigned char>& target) : out(target) {}

  // Appends the low `bits` bits of `value` (at most 32), most significant first.
  void put(std::uint32_t value, int bits) {
    if (bits == 0) return;
    pending = (pending << bits) | (value & ((std::uint64_t(1) << bits) - 1));
    count += bits;
    if (count >= 32) {
      count -= 32;
      emit_word(std::uint32_t(pending >> count));
      pending &= (std::uint64_t(1) << count) - 1;
    }
  }

  // Pads the last word with zero bits. The decoder reads whole words, so the stream
  // always ends on a word boundary.
  void flush() {
    if (count > 0) emit_word(std::uint32_t(pending << (32 - count)));
    pending = 0;
    count = 0;
  }

  std::uint64_t bits_written() const { return out.size() * 8 + std::uint64_t(count); }

 private:
  void emit_word(std::uint32_t word) {
    out.push_back(static_cast<unsigned char>(word));
    out.push_back(static_cast<unsigned char>(word >> 8));
    out.push_back(static_cast<unsigned char>(word >> 16));
    out.push_back(static_cast<unsigned char>(word >> 24));
  }
};

}  // namespace qvxpack
