// Length-limited Huffman codes, with the bit patterns the stub's table builder gives
// to each length (its order among symbols of equal length included).
#pragma once

#include <cstdint>

namespace qvxpack {

// Optimal code lengths of at most `max_bits` for `count` symbols (package-merge).
// Unused symbols get 0; a single used symbol gets 1; nothing used gives all 0.
void limited_code_lengths(const std::uint32_t* freq, int count, int max_bits,
                          std::uint8_t* lengths);

// The code of every symbol 0..n as the decoder's table of `table_bits` bits assigns it:
// the symbols sorted by descending length with the decoder's own range sort, the table
// filled from entry 0 taking the shortest codes first. codes[s] holds the top
// lengths[s] bits of the first table entry of s. When fewer than two lengths are
// non-zero, the one symbol the decoder picks costs 1 bit (code 0) and consumed[] says so.
void table_codes(const std::uint8_t* lengths, int n, int table_bits, std::uint16_t* codes,
                 std::uint8_t* consumed);

}  // namespace qvxpack
