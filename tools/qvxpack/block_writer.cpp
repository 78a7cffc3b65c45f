#include "tools/qvxpack/block_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "tools/qvxpack/bit_writer.h"
#include "tools/qvxpack/huffman.h"

namespace qvxpack {

void symbol_counts::add(const symbol_counts& other) {
  for (std::size_t s = 0; s < main.size(); ++s) main[s] += other.main[s];
  for (std::size_t s = 0; s < length.size(); ++s) length[s] += other.length[s];
  tokens += other.tokens;
}

namespace {

constexpr int main_symbols = 283;
constexpr int length_symbols = 256;
constexpr int code_bits = 11;
constexpr int precode_bits = 7;
// The block size field has 15 bits.
constexpr std::size_t max_block_tokens = 32767;
// Blocks are grown in steps of this many symbols.
constexpr std::size_t split_step = 2048;
// Rough cost of sending one block header, in bits.
constexpr double header_cost = 600;

double entropy_bits(const std::uint32_t* freq, int count) {
  double total = 0, sum = 0;
  for (int s = 0; s < count; ++s) total += freq[s];
  if (total == 0) return 0;
  for (int s = 0; s < count; ++s)
    if (freq[s] != 0) sum += freq[s] * std::log2(total / freq[s]);
  return sum;
}

double estimated_bits(const symbol_counts& counts) {
  return entropy_bits(counts.main.data(), main_symbols) +
         entropy_bits(counts.length.data(), length_symbols);
}

// The pre-code symbols of one set of code lengths for offset o and u length values:
// each length becomes a value (length - o, 0 for no code), each value is sent as its
// difference to the previous one modulo u, and runs of 4..19 zero differences use the
// run symbol u with 4 bits of count.
struct precode_plan {
  int offset = 0, values = 0;
  std::vector<std::uint16_t> symbols;  // pre-code symbols in order; runs carry their count
  std::vector<std::uint8_t> run_counts;
  std::array<std::uint8_t, 16> lengths{};
  std::uint64_t bits = 0;
};

precode_plan plan_lengths(const std::uint8_t* lengths, int n, int offset, int values) {
  precode_plan plan;
  plan.offset = offset;
  plan.values = values;
  std::vector<int> deltas(n + 1);
  int previous = 0;
  for (int i = 0; i <= n; ++i) {
    int value = lengths[i] != 0 ? lengths[i] - offset : 0;
    deltas[i] = values != 0 ? ((value - (i == 0 ? 0 : previous)) % values + values) % values : 0;
    previous = value;
  }
  std::array<std::uint32_t, 16> freq{};
  for (int i = 0; i <= n;) {
    int zeros = 0;
    while (i + zeros <= n && deltas[i + zeros] == 0) ++zeros;
    bool to_end = i + zeros > n;
    if (zeros >= 4 || (zeros > 0 && (to_end || values == 0))) {
      int run = std::min(zeros, 19);
      plan.symbols.push_back(std::uint16_t(values));
      plan.run_counts.push_back(std::uint8_t(std::max(run, 4) - 4));
      ++freq[values];
      i += run;
    } else if (zeros > 0) {
      for (int z = 0; z < zeros; ++z) plan.symbols.push_back(0);
      freq[0] += std::uint32_t(zeros);
      i += zeros;
    } else {
      plan.symbols.push_back(std::uint16_t(deltas[i]));
      ++freq[deltas[i]];
      ++i;
    }
  }
  limited_code_lengths(freq.data(), values + 1, precode_bits, plan.lengths.data());
  plan.bits = 9 + 4 + 4 + 3 * std::uint64_t(values + 1) + 4 * plan.run_counts.size();
  for (int s = 0; s <= values; ++s) {
    int cost = plan.lengths[s];
    if (cost == 0 && freq[s] != 0) cost = 1;  // the single used symbol costs one bit
    plan.bits += std::uint64_t(freq[s]) * std::uint64_t(cost);
  }
  return plan;
}

// Sends the code lengths of symbols 0..largest (largest being 282 or 255) and returns
// n, the largest symbol sent, which the decoder's table order depends on.
int send_lengths(bit_writer& bits, const std::uint8_t* lengths, int largest) {
  int n = largest;
  while (n > 0 && lengths[n] == 0) --n;
  int shortest = 16, longest = 0;
  for (int i = 0; i <= n; ++i) {
    if (lengths[i] == 0) continue;
    shortest = std::min<int>(shortest, lengths[i]);
    longest = std::max<int>(longest, lengths[i]);
  }
  precode_plan best;
  if (longest == 0) {
    best = plan_lengths(lengths, n, 0, 0);
  } else {
    bool found = false;
    for (int offset = std::max(0, shortest - 4); offset < shortest; ++offset) {
      for (int values = longest - offset + 1; values <= 15; ++values) {
        precode_plan plan = plan_lengths(lengths, n, offset, values);
        if (!found || plan.bits < best.bits) best = std::move(plan);
        found = true;
      }
    }
  }
  std::array<std::uint16_t, 16> codes{};
  std::array<std::uint8_t, 16> consumed{};
  table_codes(best.lengths.data(), best.values, precode_bits, codes.data(), consumed.data());
  bits.put(std::uint32_t(n), 9);
  bits.put(std::uint32_t(best.offset), 4);
  bits.put(std::uint32_t(best.values), 4);
  for (int s = 0; s <= best.values; ++s) bits.put(best.lengths[s], 3);
  std::size_t run = 0;
  for (std::uint16_t symbol : best.symbols) {
    bits.put(codes[symbol], consumed[symbol]);
    if (symbol == best.values) bits.put(best.run_counts[run++], 4);
  }
  return n;
}

void write_block(bit_writer& bits, const lz_token* tokens, std::size_t count,
                 const symbol_counts& counts) {
  std::array<std::uint8_t, main_symbols> main_lengths{};
  std::array<std::uint8_t, length_symbols> length_lengths{};
  limited_code_lengths(counts.main.data(), main_symbols, code_bits, main_lengths.data());
  limited_code_lengths(counts.length.data(), length_symbols, code_bits, length_lengths.data());
  std::array<std::uint16_t, main_symbols> main_codes{};
  std::array<std::uint8_t, main_symbols> main_consumed{};
  std::array<std::uint16_t, length_symbols> length_codes{};
  std::array<std::uint8_t, length_symbols> length_consumed{};
  int main_n = send_lengths(bits, main_lengths.data(), main_symbols - 1);
  int length_n = send_lengths(bits, length_lengths.data(), length_symbols - 1);
  table_codes(main_lengths.data(), main_n, code_bits, main_codes.data(), main_consumed.data());
  table_codes(length_lengths.data(), length_n, code_bits, length_codes.data(),
              length_consumed.data());
  bits.put(std::uint32_t(count), 15);
  for (std::size_t i = 0; i < count; ++i) {
    const lz_token& token = tokens[i];
    bits.put(main_codes[token.main], main_consumed[token.main]);
    if (token.main < 256) continue;
    bits.put(token.extra, token.extra_bits);
    bits.put(length_codes[token.length], length_consumed[token.length]);
  }
}

}  // namespace

method1_writer::method1_writer(std::FILE* out) : out_(out), bits_(bytes_) {
  tokens_.reserve(max_block_tokens + split_step);
}

void method1_writer::take(const lz_token& token) {
  tokens_.push_back(token);
  if (tokens_.size() - block_.tokens == split_step) decide_step();
}

// The step behind the open block either joins it or, when a block of its own codes the
// two smaller (or the block is full), closes the block and opens the next.
void method1_writer::decide_step() {
  symbol_counts part;
  for (std::size_t i = block_.tokens; i < tokens_.size(); ++i) part.add(tokens_[i]);
  double part_bits = estimated_bits(part);
  if (block_.tokens != 0) {
    symbol_counts joined = block_;
    joined.add(part);
    double joined_bits = estimated_bits(joined);
    bool full = joined.tokens > max_block_tokens;
    if (!full && block_bits_ + part_bits + header_cost >= joined_bits) {
      block_ = joined;
      block_bits_ = joined_bits;
      return;
    }
    write_block(bits_, tokens_.data(), block_.tokens, block_);
    tokens_.erase(tokens_.begin(), tokens_.begin() + std::ptrdiff_t(block_.tokens));
    drain();
  }
  block_ = part;
  block_bits_ = part_bits;
}

bool method1_writer::drain() {
  if (!failed_ && std::fwrite(bytes_.data(), 1, bytes_.size(), out_) != bytes_.size()) failed_ = true;
  written_ += bytes_.size();
  bytes_.clear();
  return !failed_;
}

bool method1_writer::finish() {
  if (tokens_.size() > block_.tokens) decide_step();
  if (block_.tokens != 0) write_block(bits_, tokens_.data(), block_.tokens, block_);
  tokens_.clear();
  block_ = {};
  bits_.flush();
  return drain();
}

}  // namespace qvxpack
