// Writes the symbols of one entry as a method-1 stream: blocks, each with its main and
// length codes sent through the pre-code, split where the symbol statistics change.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/qvxpack/bit_writer.h"
#include "tools/qvxpack/lz_parser.h"

namespace qvxpack {

// Symbol frequencies of a run of tokens.
struct symbol_counts {
  std::array<std::uint32_t, 283> main{};
  std::array<std::uint32_t, 256> length{};
  std::size_t tokens = 0;

  void add(const lz_token& token) {
    ++main[token.main];
    if (token.main >= 256) ++length[token.length];
    ++tokens;
  }
  void add(const symbol_counts& other);
};

// Takes an entry's tokens as the parser makes them and writes its stream to a file as
// the blocks are decided, holding no more than one block's tokens.
class method1_writer final : public lz_token_sink {
 public:
  explicit method1_writer(std::FILE* out);
  void take(const lz_token& token) override;
  // Writes the last block and pads the stream to whole 32-bit words. Returns false when
  // the file could not be written.
  bool finish();
  std::uint64_t bytes_written() const { return written_; }

 private:
  void decide_step();
  bool drain();

  std::FILE* out_;
  std::vector<lz_token> tokens_;  // the open block's tokens, then the next step's
  symbol_counts block_;
  double block_bits_ = 0;
  std::vector<unsigned char> bytes_;
  bit_writer bits_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace qvxpack
