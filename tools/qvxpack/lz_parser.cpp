#include "tools/qvxpack/lz_parser.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cmath>
#include <cstring>

namespace qvxpack {

namespace {

// Chains link positions with equal 4-byte hashes; two more tables keep only the newest
// position of each 3-byte hash and of each pair of bytes, for the short matches that
// the chains leave out.
constexpr int hash_bits = 18;
constexpr int hash3_bits = 16;
constexpr std::uint32_t window_mask = (1u << 20) - 1;
constexpr int longest_match = 259;
// Positions the optimal parse prices before it takes the cheapest path.
constexpr int parse_span = 4096;
// What the parse reads ahead of a position: the span and a match from its end, and the
// hash of the last position.
constexpr std::size_t lookahead = parse_span + longest_match + 4;
// The dictionary behind the parse and room to read on: it slides by about a dictionary.
constexpr std::size_t window_capacity = 2 * (std::size_t(max_match_distance) + 1) + 4 * lookahead;

// Rough bit costs for choosing between literals and matches; the block writer's
// Huffman codes decide the real ones.
constexpr int literal_cost = 7;
constexpr int recent_match_cost = 8;
constexpr int new_match_cost = 12;

std::uint32_t hash3(const unsigned char* p) {
  std::uint32_t v = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  return (v * 2654435761u) >> (32 - hash3_bits);
}

std::uint32_t hash4(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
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

// Length of the match with recent distance k; 0 when it is out of reach or repeats a
// newer recent distance (which is the cheaper symbol for it).
int recent_match_length(const std::uint32_t* recents, int k, const unsigned char* here,
                        int limit, std::size_t reach) {
  std::uint32_t distance = recents[k];
  if (distance > reach) return 0;
  for (int j = 0; j < k; ++j)
    if (recents[j] == distance) return 0;
  return match_length(here, here - distance, std::min(limit, k <= 1 ? 257 : 258));
}

// The distance class of a new distance (the stored value is the distance minus one).
int distance_class(std::uint32_t stored) { return int(std::bit_width(stored)); }

// Shortest length a new distance can carry: the decoder raises the length base with it.
int length_base(std::uint32_t stored) { return stored <= 255 ? 2 : stored <= 8191 ? 3 : 4; }

}  // namespace

lz_level level_params(int level) {
  switch (std::clamp(level, 1, 5)) {
    case 1: return {4, 16, 0, false};
    case 2: return {16, 32, 1, false};
    case 3: return {64, 64, 1, false};
    case 4: return {24, 48, 0, true};
    default: return {64, 96, 0, true};
  }
}

lz_parser::lz_parser(std::size_t size, int level, lz_source source)
    : size_(size),
      level_(level_params(level)),
      source_(std::move(source)),
      window_(new unsigned char[window_capacity]),
      head_(new std::uint32_t[std::size_t(1) << hash_bits]()),
      head3_(new std::uint32_t[std::size_t(1) << hash3_bits]()),
      head2_(new std::uint32_t[std::size_t(1) << 16]()),
      chain_(new std::uint32_t[std::size_t(window_mask) + 1]()) {
  // A neutral start for the prices: every literal alike, short lengths likelier.
  std::fill(main_counts_, main_counts_ + 256, 4u);
  std::fill(main_counts_ + 256, main_counts_ + 283, 8u);
  std::fill(length_counts_, length_counts_ + 256, 1u);
  std::fill(length_counts_, length_counts_ + 32, 16u);
  update_prices();
}

lz_parser::~lz_parser() = default;

void lz_parser::load_until(std::size_t pos, std::size_t end) {
  end = std::min(end, size_);
  if (end <= loaded_) return;
  if (end - base_ > window_capacity) {
    std::size_t keep = std::min(inserted_, pos - std::min(pos, std::size_t(max_match_distance)));
    std::memmove(window_.get(), at(keep), loaded_ - keep);
    base_ = keep;
  }
  assert(end - base_ <= window_capacity);
  std::size_t count = std::min(size_, base_ + window_capacity) - loaded_;
  source_(window_.get() + (loaded_ - base_), count);
  loaded_ += count;
}

void lz_parser::insert_until(std::size_t pos) {
  for (std::size_t i = inserted_; i < pos; ++i) {
    if (i + 2 > size_) break;
    const unsigned char* here = at(i);
    head2_[std::uint32_t(here[0]) << 8 | here[1]] = std::uint32_t(i + 1);
    if (i + 3 > size_) continue;
    head3_[hash3(here)] = std::uint32_t(i + 1);
    if (i + 4 > size_) continue;
    std::uint32_t h = hash4(here);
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
  const unsigned char* here = at(pos);
  std::size_t reach = std::min<std::size_t>(pos - floor, max_match_distance);

  for (int k = 0; k < 4; ++k) {
    int length = recent_match_length(recent_, k, here, limit, reach);
    if (length < (k <= 1 ? 2 : 3)) continue;
    int gain = length * literal_cost - (recent_match_cost + k);
    if (gain > best.gain) best = {length, recent_[k], k, gain};
  }

  all_matches(pos, reach, limit, found_);
  for (const found_match& m : found_) {
    std::uint32_t stored = m.distance - 1;
    int base = length_base(stored);
    int usable = std::min(m.length, base + 255);
    if (usable < base || std::find(recent_, recent_ + 4, m.distance) != recent_ + 4) continue;
    int gain = usable * literal_cost - (new_match_cost + distance_class(stored));
    if (gain > best.gain) best = {usable, m.distance, -1, gain};
  }
  return best;
}

void lz_parser::emit(const candidate& match, lz_token_sink& tokens) {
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
  tokens.take(token);
  ++main_counts_[token.main];
  ++length_counts_[token.length];
}

void lz_parser::emit_literal(std::size_t pos, lz_token_sink& tokens) {
  unsigned char literal = *at(pos);
  tokens.take({literal, 0, 0, 0});
  ++main_counts_[literal];
}

void lz_parser::update_prices() {
  // Older statistics fade so that the prices follow the data.
  std::uint64_t total = 0;
  for (std::uint32_t c : main_counts_) total += c;
  if (total > (1u << 16)) {
    for (std::uint32_t& c : main_counts_) c = (c + 1) / 2;
    for (std::uint32_t& c : length_counts_) c = (c + 1) / 2;
  }
  auto fill = [](const std::uint32_t* counts, int n, std::uint32_t* prices) {
    double sum = 0;
    for (int s = 0; s < n; ++s) sum += counts[s] + 0.5;
    for (int s = 0; s < n; ++s) prices[s] = std::uint32_t(16 * std::log2(sum / (counts[s] + 0.5)));
  };
  fill(main_counts_, 283, main_price_);
  fill(length_counts_, 256, length_price_);
}

std::uint32_t lz_parser::parse(std::size_t floor, std::size_t start, std::size_t end,
                               lz_token_sink& tokens) {
  std::fill(recent_, recent_ + 4, 1u);  // cleared stored distances: distance 1
  return level_.optimal ? parse_optimal(floor, start, end, tokens)
                        : parse_lazy(floor, start, end, tokens);
}

std::uint32_t lz_parser::parse_lazy(std::size_t floor, std::size_t start, std::size_t end,
                                    lz_token_sink& tokens) {
  std::uint32_t farthest = 0;
  std::size_t pos = start;
  while (pos < end) {
    load_until(pos, pos + 1 + lookahead);
    insert_until(pos);
    candidate match = best_match(pos, floor, end);
    for (int step = 0; match.length > 0 && step < level_.lazy_steps &&
                       match.length < level_.nice_length && pos + 1 < end;
         ++step) {
      insert_until(pos + 1);
      candidate next = best_match(pos + 1, floor, end);
      if (next.gain <= match.gain) break;
      emit_literal(pos, tokens);
      ++pos;
      match = next;
    }
    if (match.length == 0) {
      emit_literal(pos, tokens);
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

namespace qvxpack {

void lz_parser::all_matches(std::size_t pos, std::size_t reach, int limit,
                            std::vector<found_match>& out) const {
  out.clear();
  if (limit < 2 || pos + 2 > size_) return;
  const unsigned char* here = at(pos);
  int longest = 1;
  // Two bytes are worth a match only close by (the length base is 2 up to distance 256).
  if (std::uint32_t newest = head2_[std::uint32_t(here[0]) << 8 | here[1]];
      newest != 0 && pos - (newest - 1) <= std::min<std::size_t>(reach, 256)) {
    longest = match_length(here, at(newest - 1), limit);
    out.push_back({longest, std::uint32_t(pos - (newest - 1))});
    if (longest >= level_.nice_length || longest >= limit) return;
  }
  if (limit < 3 || pos + 3 > size_) return;
  if (std::uint32_t newest = head3_[hash3(here)]; newest != 0 && pos - (newest - 1) <= reach) {
    int length = match_length(here, at(newest - 1), limit);
    if (length > longest && length >= 3) {
      longest = length;
      out.push_back({longest, std::uint32_t(pos - (newest - 1))});
      if (longest >= level_.nice_length || longest >= limit) return;
    }
  }
  if (pos + 4 > size_) return;
  std::uint32_t link = head_[hash4(here)];
  for (int depth = level_.chain_depth; link != 0 && depth > 0; --depth) {
    std::size_t from = link - 1;
    std::size_t distance = pos - from;
    if (distance > reach) break;
    link = chain_[from & window_mask];
    const unsigned char* there = at(from);
    if (longest < limit && there[longest] != here[longest]) continue;
    int length = match_length(here, there, limit);
    if (length <= longest) continue;
    longest = length;
    out.push_back({length, std::uint32_t(distance)});
    if (length >= level_.nice_length || length >= limit) break;
  }
}

// One position of the optimal parse: the cheapest known way to reach it.
struct lz_parser::path_node {
  std::uint32_t cost;
  std::uint32_t distance;    // of the match that ends here
  std::uint16_t length;      // 0: reached by a literal
  std::int8_t recent;        // recent distance index of that match, -1 for a new one
  std::uint32_t recents[4];  // the recent distances after this step
};

std::uint32_t lz_parser::parse_optimal(std::size_t floor, std::size_t start, std::size_t end,
                                       lz_token_sink& tokens) {
  constexpr std::uint32_t unreached = 0xFFFFFFFFu;
  std::vector<path_node> nodes(parse_span + longest_match + 1);
  std::vector<found_match> matches;
  std::vector<std::pair<int, int>> path;  // (node, step length) from the end back
  std::uint32_t farthest = 0;
  std::size_t pos = start;
  while (pos < end) {
    load_until(pos, pos + lookahead);
    update_prices();
    int limit_all = int(std::min<std::size_t>(parse_span, end - pos));
    for (int i = 0; i <= limit_all + longest_match && i < int(nodes.size()); ++i) nodes[i].cost = unreached;
    nodes[0].cost = 0;
    nodes[0].length = 0;
    std::copy(recent_, recent_ + 4, nodes[0].recents);
    candidate long_match;  // a match of the nice length ends the span where it starts
    int stop = limit_all;
    for (int i = 0; i < limit_all; ++i) {
      const path_node& node = nodes[i];
      std::size_t cursor = pos + std::size_t(i);
      insert_until(cursor);
      std::uint32_t base_cost = node.cost;
      auto relax = [&](int target, std::uint32_t cost, int length, std::uint32_t distance, int recent) {
        path_node& next = nodes[target];
        if (cost >= next.cost) return;
        next.cost = cost;
        next.length = std::uint16_t(length);
        next.distance = distance;
        next.recent = std::int8_t(recent);
        const std::uint32_t* r = nodes[i].recents;
        if (length == 0) {
          std::copy(r, r + 4, next.recents);
        } else if (recent >= 0) {
          next.recents[0] = r[recent];
          for (int j = 0, k = 1; j < 4; ++j)
            if (j != recent) next.recents[k++] = r[j];
        } else {
          next.recents[0] = distance;
          std::copy(r, r + 3, next.recents + 1);
        }
      };
      relax(i + 1, base_cost + main_price_[*at(cursor)], 0, 0, -1);

      int limit = int(std::min<std::size_t>(longest_match, end - cursor));
      if (limit < 2) continue;
      std::size_t reach = std::min<std::size_t>(cursor - floor, max_match_distance);
      const unsigned char* here = at(cursor);
      int best_length = 0;
      for (int k = 0; k < 4; ++k) {
        std::uint32_t distance = node.recents[k];
        int base = k <= 1 ? 2 : 3;
        int length = recent_match_length(node.recents, k, here, limit, reach);
        if (length >= level_.nice_length && length > best_length) {
          long_match = {length, distance, k, 0};
          best_length = length;
        }
        std::uint32_t symbol_cost = base_cost + main_price_[256 + k];
        for (int l = base; l <= length; ++l)
          relax(i + l, symbol_cost + length_price_[l - base], l, distance, k);
      }
      all_matches(cursor, reach, limit, matches);
      int covered = 1;
      for (const found_match& m : matches) {
        std::uint32_t stored = m.distance - 1;
        int e = distance_class(stored);
        int base = length_base(stored);
        int top = std::min(m.length, base + 255);
        std::uint32_t symbol_cost = base_cost + main_price_[260 + e] + (e >= 2 ? 16u * std::uint32_t(e - 1) : 0u);
        for (int l = std::max(covered + 1, base); l <= top; ++l)
          relax(i + l, symbol_cost + length_price_[l - base], l, m.distance, -1);
        covered = std::max(covered, top);
        if (top >= level_.nice_length && top > best_length) {
          long_match = {top, m.distance, -1, 0};
          best_length = top;
        }
      }
      if (best_length > 0) {
        stop = i;
        break;
      }
    }

    // Walk back from the stop position and emit the cheapest path forwards.
    path.clear();
    for (int i = stop; i > 0;) {
      int step = nodes[i].length == 0 ? 1 : nodes[i].length;
      path.push_back({i, step});
      i -= step;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const path_node& node = nodes[it->first];
      std::size_t from = pos + std::size_t(it->first - it->second);
      if (node.length == 0) {
        emit_literal(from, tokens);
        continue;
      }
      candidate match{node.length, node.distance, node.recent, 0};
      farthest = std::max(farthest, match.distance);
      emit(match, tokens);
    }
    pos += std::size_t(stop);
    if (long_match.length > 0) {
      if (long_match.recent >= 0) long_match.distance = recent_[long_match.recent];
      farthest = std::max(farthest, long_match.distance);
      emit(long_match, tokens);
      pos += std::size_t(long_match.length);
    }
  }
  return farthest;
}

}  // namespace qvxpack
