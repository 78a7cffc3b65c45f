#include "tools/qvxpack/lz_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qvxpack {

namespace {

constexpr int hash_bits = 17;
constexpr std::uint32_t window_mask = (1u << 20) - 1;
constexpr int longest_match = 259;

// Rough bit costs for choosing between literals and matches; the block writer's
// Huffman codes decide the real ones.
constexpr int literal_cost = 7;
constexpr int recent_match_cost = 8;
constexpr int new_match_cost = 12;

std::uint32_t hash3(const unsigned char* p) {
  std::uint32_t v = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - hash_bits);
}

int match_length(const unsigned char* a, const unsigned char* b, int limit) {
  int n = 0;
  while (n + 8 <= limit) {
    std::uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + std::countr_zero(x ^ y) / 8;
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// The distance class of a new distance (the stored value is the distance minus one).
int distance_class(std::uint32_t stored) { return int(std::bit_width(stored)); }

// Shortest length a new distance can carry: the decoder raises the length base with it.
int length_base(std::uint32_t stored) { return stored <= 255 ? 2 : stored <= 8191 ? 3 : 4; }

}  // namespace

lz_level level_params(int level) {
  switch (std::clamp(level, 1, 5)) {
    case 1: return {4, 16, 0};
    case 2: return {16, 32, 1};
    case 3: return {64, 64, 1};
    case 4: return {256, 128, 2};
    default: return {1024, 259, 2};
  }
}

lz_parser::lz_parser(const unsigned char* data, std::size_t size, int level)
    : data_(data),
      size_(size),
      level_(level_params(level)),
      head_(new std::uint32_t[std::size_t(1) << hash_bits]()),
      chain_(new std::uint32_t[std::size_t(window_mask) + 1]()) {}

lz_parser::~lz_parser() = default;

void lz_parser::insert_until(std::size_t pos) {
  for (std::size_t i = inserted_; i < pos; ++i) {
    if (i + 3 > size_) break;
    std::uint32_t h = hash3(data_ + i);
    chain_[i & window_mask] = head_[h];
    head_[h] = std::uint32_t(i + 1);
  }
  inserted_ = std::max(inserted_, pos);
}

lz_parser::candidate lz_parser::best_match(std::size_t pos, std::size_t floor,
                                           std::size_t end) const {
  candidate best;
  int limit = int(std::min<std::size_t>(longest_match, end - pos));
  if (limit < 2) return best;
  const unsigned char* here = data_ + pos;
  std::size_t reach = std::min<std::size_t>(pos - floor, max_match_distance);

  for (int k = 0; k < 4; ++k) {
    std::uint32_t distance = recent_[k];
    if (distance > reach) continue;
    bool repeated = false;
    for (int j = 0; j < k; ++j) repeated |= recent_[j] == distance;
    if (repeated) continue;
    int length = match_length(here, here - distance, std::min(limit, k <= 1 ? 257 : 258));
    if (length < (k <= 1 ? 2 : 3)) continue;
    int gain = length * literal_cost - (recent_match_cost + k);
    if (gain > best.gain) best = {length, distance, k, gain};
  }

  if (limit < 3 || pos + 3 > size_) return best;
  std::uint32_t link = head_[hash3(here)];
  int longest = 0;
  for (int depth = level_.chain_depth; link != 0 && depth > 0; --depth) {
    std::size_t from = link - 1;
    std::size_t distance = pos - from;
    if (distance > reach) break;
    link = chain_[from & window_mask];
    const unsigned char* there = data_ + from;
    if (longest > 0 && (longest >= limit || there[longest] != here[longest])) continue;
    int length = match_length(here, there, limit);
    if (length <= longest) continue;
    longest = length;
    std::uint32_t stored = std::uint32_t(distance - 1);
    int base = length_base(stored);
    int usable = std::min(length, base + 255);
    if (usable >= base && std::find(recent_, recent_ + 4, distance) == recent_ + 4) {
      int gain = usable * literal_cost - (new_match_cost + distance_class(stored));
      if (gain > best.gain) best = {usable, std::uint32_t(distance), -1, gain};
    }
    if (length >= level_.nice_length) break;
  }
  return best;
}

void lz_parser::emit(const candidate& match, std::vector<lz_token>& tokens) {
  lz_token token{};
  int base;
  if (match.recent >= 0) {
    int k = match.recent;
    token.main = std::uint16_t(256 + k);
    base = k <= 1 ? 2 : 3;
    std::uint32_t distance = recent_[k];
    for (int j = k; j > 0; --j) recent_[j] = recent_[j - 1];
    recent_[0] = distance;
  } else {
    std::uint32_t stored = match.distance - 1;
    int e = distance_class(stored);
    token.main = std::uint16_t(260 + e);
    if (e >= 2) {
      token.extra_bits = std::uint8_t(e - 1);
      token.extra = stored - (1u << (e - 1));
    }
    base = length_base(stored);
    for (int j = 3; j > 0; --j) recent_[j] = recent_[j - 1];
    recent_[0] = match.distance;
  }
  token.length = std::uint8_t(match.length - base);
  tokens.push_back(token);
}

std::uint32_t lz_parser::parse(std::size_t floor, std::size_t start, std::size_t end,
                               std::vector<lz_token>& tokens) {
  std::fill(recent_, recent_ + 4, 1u);  // cleared stored distances: distance 1
  std::uint32_t farthest = 0;
  std::size_t pos = start;
  while (pos < end) {
    insert_until(pos);
    candidate match = best_match(pos, floor, end);
    for (int step = 0; match.length > 0 && step < level_.lazy_steps &&
                       match.length < level_.nice_length && pos + 1 < end;
         ++step) {
      insert_until(pos + 1);
      candidate next = best_match(pos + 1, floor, end);
      if (next.gain <= match.gain) break;
      tokens.push_back({data_[pos], 0, 0, 0});
      ++pos;
      match = next;
    }
    if (match.length == 0) {
      tokens.push_back({data_[pos], 0, 0, 0});
      ++pos;
      continue;
    }
    farthest = std::max(farthest, match.distance);
    emit(match, tokens);
    pos += std::size_t(match.length);
    // The fast levels leave the inside of long matches out of the chains.
    if (level_.lazy_steps == 0 && match.length > level_.nice_length) inserted_ = pos;
  }
  return farthest;
}

}  // namespace qvxpack
