#include "tools/qvxpack/lz_parser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace qvxpack {

namespace {

// Chains link positions with equal 4-byte hashes; two more tables keep only the newest
// position of each 3-byte hash and of each pair of bytes, for the short matches that
// the chains leave out.
constexpr int hash_bits = 18;
constexpr int hash3_bits = 16;
// The chain ring holds twice the dictionary's positions: the optimal parse puts a few
// positions into the chains before it searches them, and the entries of the oldest
// positions in reach must still be there.
constexpr std::uint32_t chain_mask = (1u << 21) - 1;
// Positions searched in turn ahead of the optimal parse; at most the nice length, so that
// a span ended by a long match starts the next one behind every position searched.
constexpr int ahead_batch = 32;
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

// The recent distances after a match: the one used (index `recent`) or the new
// `distance` moves to the front.
void advance_recents(const std::uint32_t* before, int recent, std::uint32_t distance,
                     std::uint32_t* after) {
  after[0] = recent >= 0 ? before[recent] : distance;
  for (int j = 0, k = 1; k < 4; ++j)
    if (j != recent) after[k++] = before[j];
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
      chain_(new std::uint32_t[std::size_t(chain_mask) + 1]()) {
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

lz_parser::search_start lz_parser::insert_next() {
  std::size_t i = inserted_++;
  search_start before;
  const unsigned char* here = at(i);
  std::uint32_t newest = std::uint32_t(i + 1);
  before.two = std::exchange(head2_[std::uint32_t(here[0]) << 8 | here[1]], newest);
  if (i + 3 > size_) return before;
  before.three = std::exchange(head3_[hash3(here)], newest);
  if (i + 4 > size_) return before;
  before.four = std::exchange(head_[hash4(here)], newest);
  chain_[i & chain_mask] = before.four;
  return before;
}

void lz_parser::insert_until(std::size_t pos) {
  while (inserted_ < pos && inserted_ + 2 <= size_) insert_next();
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
  } else {
    std::uint32_t stored = match.distance - 1;
    int e = distance_class(stored);
    token.main = std::uint16_t(260 + e);
    if (e >= 2) {
      token.extra_bits = std::uint8_t(e - 1);
      token.extra = stored - (1u << (e - 1));
    }
    base = length_base(stored);
  }
  std::uint32_t before[4];
  std::copy(recent_, recent_ + 4, before);
  advance_recents(before, match.recent, match.distance, recent_);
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
    // Many symbols share a small count: work out each such price once.
    constexpr std::uint32_t remembered = 64, unknown = 0xFFFFFFFFu;
    std::uint32_t by_count[remembered];
    std::fill(by_count, by_count + remembered, unknown);
    auto price = [sum](std::uint32_t count) { return std::uint32_t(16 * std::log2(sum / (count + 0.5))); };
    for (int s = 0; s < n; ++s) {
      std::uint32_t count = counts[s];
      if (count >= remembered) {
        prices[s] = price(count);
        continue;
      }
      if (by_count[count] == unknown) by_count[count] = price(count);
      prices[s] = by_count[count];
    }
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
  out.resize(std::size_t(2 + level_.chain_depth));
  match_walk walk{pos, reach, nullptr, limit, 1, level_.chain_depth, 0, out.data(), 0};
  search_start start;
  if (limit >= 2 && pos + 2 <= size_) {
    const unsigned char* here = at(pos);
    start.two = head2_[std::uint32_t(here[0]) << 8 | here[1]];
    if (pos + 3 <= size_) start.three = head3_[hash3(here)];
    if (pos + 4 <= size_) start.four = head_[hash4(here)];
  }
  if (begin_walk(walk, start))
    while (walk_step(walk)) {
    }
  out.resize(std::size_t(walk.count));
}

bool lz_parser::begin_walk(match_walk& walk, const search_start& start) const {
  std::size_t pos = walk.pos;
  int limit = walk.limit;
  if (limit < 2 || pos + 2 > size_) return false;
  walk.here = at(pos);
  // Two bytes are worth a match only close by (the length base is 2 up to distance 256).
  if (std::uint32_t newest = start.two;
      newest != 0 && pos - (newest - 1) <= std::min<std::size_t>(walk.reach, 256)) {
    walk.longest = match_length(walk.here, at(newest - 1), limit);
    walk.out[walk.count++] = {walk.longest, std::uint32_t(pos - (newest - 1))};
    if (walk.longest >= level_.nice_length || walk.longest >= limit) return false;
  }
  if (limit < 3 || pos + 3 > size_) return false;
  if (std::uint32_t newest = start.three; newest != 0 && pos - (newest - 1) <= walk.reach) {
    int length = match_length(walk.here, at(newest - 1), limit);
    if (length > walk.longest && length >= 3) {
      walk.longest = length;
      walk.out[walk.count++] = {length, std::uint32_t(pos - (newest - 1))};
      if (length >= level_.nice_length || length >= limit) return false;
    }
  }
  if (pos + 4 > size_) return false;
  walk.link = start.four;
  return walk.link != 0 && walk.depth > 0;
}

bool lz_parser::walk_step(match_walk& walk) const {
  std::size_t from = walk.link - 1;
  std::size_t distance = walk.pos - from;
  if (distance > walk.reach) return false;
  walk.link = chain_[from & chain_mask];
  --walk.depth;
  // The next candidate's chain entry and bytes are wanted next: ask for them now, so
  // that they arrive while other searches take their turns.
  bool more = walk.link != 0 && walk.depth > 0 && walk.pos - (walk.link - 1) <= walk.reach;
  if (more) {
    __builtin_prefetch(&chain_[(walk.link - 1) & chain_mask]);
    __builtin_prefetch(at(walk.link - 1) + walk.longest);
  }
  const unsigned char* there = at(from);
  int longest = walk.longest;
  if (longest < walk.limit && there[longest] != walk.here[longest]) return more;
  int length = match_length(walk.here, there, walk.limit);
  if (length <= longest) return more;
  walk.longest = length;
  walk.out[walk.count++] = {length, std::uint32_t(distance)};
  return more && length < level_.nice_length && length < walk.limit;
}

void lz_parser::find_ahead(std::size_t from, std::size_t to, std::size_t floor,
                           std::size_t end) {
  assert(inserted_ == from && to - from <= std::size_t(ahead_batch));
  std::size_t slots = std::size_t(2 + level_.chain_depth);
  ahead_found_.resize(slots * ahead_batch);
  ahead_count_.assign(ahead_batch, 0);
  ahead_from_ = from;
  // Each position's search starts from the tables as they were before it went in, so
  // that putting the later positions in first changes nothing.
  match_walk walks[ahead_batch];
  search_start starts[ahead_batch];
  int n = int(to - from);
  for (int k = 0; k < n; ++k) {
    std::size_t pos = from + std::size_t(k);
    if (pos + 2 <= size_) starts[k] = insert_next();
    else insert_until(pos + 1);
    for (std::uint32_t newest : {starts[k].two, starts[k].three, starts[k].four})
      if (newest != 0 && pos - (newest - 1) <= max_match_distance) __builtin_prefetch(at(newest - 1));
    if (starts[k].four != 0) __builtin_prefetch(&chain_[(starts[k].four - 1) & chain_mask]);
  }
  int active[ahead_batch];
  int running = 0;
  for (int k = 0; k < n; ++k) {
    std::size_t pos = from + std::size_t(k);
    int limit = int(std::min<std::size_t>(longest_match, end - pos));
    std::size_t reach = std::min<std::size_t>(pos - floor, max_match_distance);
    walks[k] = {pos, reach, nullptr, limit, 1, level_.chain_depth, 0, &ahead_found_[slots * std::size_t(k)], 0};
    if (begin_walk(walks[k], starts[k])) active[running++] = k;
  }
  while (running > 0)
    for (int j = 0; j < running;) {
      if (walk_step(walks[active[j]])) ++j;
      else active[j] = active[--running];
    }
  for (int k = 0; k < n; ++k) ahead_count_[std::size_t(k)] = walks[k].count;
}

const lz_parser::found_match* lz_parser::matches_ahead(std::size_t pos, int& count) const {
  std::size_t k = pos - ahead_from_;
  count = ahead_count_[k];
  return &ahead_found_[k * std::size_t(2 + level_.chain_depth)];
}

std::uint32_t lz_parser::parse_optimal(std::size_t floor, std::size_t start, std::size_t end,
                                       lz_token_sink& tokens) {
  constexpr std::uint32_t unreached = 0xFFFFFFFFu;
  std::vector<path_node>& nodes = nodes_;
  std::vector<std::array<std::uint32_t, 4>>& recents = node_recents_;
  nodes.resize(parse_span + longest_match + 1);
  recents.resize(parse_span + 1);
  std::vector<std::pair<int, int>> path;  // (node, step length) from the end back
  int batch = std::min(ahead_batch, level_.nice_length);
  std::uint32_t farthest = 0;
  std::size_t pos = start;
  while (pos < end) {
    load_until(pos, pos + lookahead);
    update_prices();
    int limit_all = int(std::min<std::size_t>(parse_span, end - pos));
    nodes[0].cost = 0;
    nodes[0].length = 0;
    int cleared_to = 1;  // nodes from here on are not reached yet (whatever they hold)
    std::copy(recent_, recent_ + 4, recents[0].begin());
    candidate long_match;  // a match of the nice length ends the span where it starts
    int stop = limit_all;
    std::size_t searched_to = pos;
    insert_until(pos);
    for (int i = 0; i < limit_all; ++i) {
      const path_node& node = nodes[i];
      std::size_t cursor = pos + std::size_t(i);
      if (cursor == searched_to) {
        searched_to = std::min(cursor + std::size_t(batch), pos + std::size_t(limit_all));
        find_ahead(cursor, searched_to, floor, end);
      }
      std::uint32_t* node_recents = recents[std::size_t(i)].data();
      if (i > 0 && node.length == 0) recents[std::size_t(i)] = recents[std::size_t(i - 1)];
      else if (i > 0)
        advance_recents(recents[std::size_t(i - node.length)].data(), node.recent, node.distance,
                        node_recents);
      for (; cleared_to <= i + longest_match; ++cleared_to) nodes[std::size_t(cleared_to)].cost = unreached;
      std::uint32_t base_cost = node.cost;
      auto relax = [&](int target, std::uint32_t cost, int length, std::uint32_t distance, int recent) {
        path_node& next = nodes[target];
        if (cost >= next.cost) return;
        next = {cost, distance, std::uint16_t(length), std::int8_t(recent)};
      };
      relax(i + 1, base_cost + main_price_[*at(cursor)], 0, 0, -1);

      int limit = int(std::min<std::size_t>(longest_match, end - cursor));
      if (limit < 2) continue;
      std::size_t reach = std::min<std::size_t>(cursor - floor, max_match_distance);
      const unsigned char* here = at(cursor);
      int best_length = 0;
      for (int k = 0; k < 4; ++k) {
        std::uint32_t distance = node_recents[k];
        int base = k <= 1 ? 2 : 3;
        int length = recent_match_length(node_recents, k, here, limit, reach);
        if (length >= level_.nice_length && length > best_length) {
          long_match = {length, distance, k, 0};
          best_length = length;
        }
        std::uint32_t symbol_cost = base_cost + main_price_[256 + k];
        for (int l = base; l <= length; ++l)
          relax(i + l, symbol_cost + length_price_[l - base], l, distance, k);
      }
      int count;
      const found_match* matches = matches_ahead(cursor, count);
      int covered = 1;
      for (const found_match& m : std::span(matches, std::size_t(count))) {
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
