// LZ77 parsing of one entry into the symbols of the method-1 stream: literals, matches
// with one of the four recent distances, and matches with a new distance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qvxpack {

// One symbol of the main code with what follows it in the stream.
struct lz_token {
  std::uint16_t main;        // main symbol: 0..255 literal, 256..259 recent, 260..282 new
  std::uint8_t length;       // length symbol (matches only)
  std::uint8_t extra_bits;   // number of distance bits behind the main symbol
  std::uint32_t extra;       // their value
};

// Receives the tokens of an entry as the parser makes them.
class lz_token_sink {
 public:
  virtual void take(const lz_token& token) = 0;

 protected:
  ~lz_token_sink() = default;
};

// Effort of the match search, by compression level 1..5.
struct lz_level {
  int chain_depth;   // candidates visited per search
  int nice_length;   // a match this long ends the search
  int lazy_steps;    // positions looked ahead before taking a match
  bool optimal;      // choose the cheapest path through all matches (by estimated prices)
};
lz_level level_params(int level);

// Largest match distance: the dictionary of 1 MiB (dictionary code 10).
inline constexpr std::uint32_t max_match_distance = (1u << 20) - 1;

// Fills `into` with the next `count` bytes of the archive's data (every entry back to
// back); it always fills them, with anything on a failure that its caller reports.
using lz_source = std::function<void(unsigned char* into, std::size_t count)>;

// Hash chains over the data of every entry of an archive back to back, so that the
// entries of a solid archive can refer to the ones before them. The data are read as
// the parse reaches them into a window of twice the dictionary, which slides on when
// full: memory stays the same at any size.
class lz_parser {
 public:
  lz_parser(std::size_t size, int level, lz_source source);
  ~lz_parser();

  // Parses the data at [start, end), in order: each start is the previous end.
  // Matches reach back no further than `floor` (the entry's own start in a non-solid
  // archive, an earlier entry in a solid one) and no further than the dictionary. The
  // recent distances start cleared, as the decoder's do. Returns the largest distance used.
  std::uint32_t parse(std::size_t floor, std::size_t start, std::size_t end,
                      lz_token_sink& tokens);

 private:
  struct candidate {
    int length = 0;          // bytes covered (0: none)
    std::uint32_t distance = 0;
    int recent = -1;         // index of the recent distance used, or -1 for a new one
    int gain = 0;            // estimated bits saved against literals
  };
  struct found_match {
    int length;
    std::uint32_t distance;
  };
  // Where a search at a position starts: the newest earlier positions (+ 1, 0: none)
  // with the same two bytes, the same 3-byte hash and the same 4-byte hash.
  struct search_start {
    std::uint32_t two = 0, three = 0, four = 0;
  };
  // One position's search through the chains, taken a candidate at a time so that the
  // searches of several positions can take turns while their data come from memory.
  struct match_walk {
    std::size_t pos;
    std::size_t reach;
    const unsigned char* here;
    int limit;
    int longest;
    int depth;            // candidates left
    std::uint32_t link;   // next candidate + 1, 0: none
    found_match* out;     // matches found, of increasing length
    int count;
  };
  // One position of the optimal parse: the cheapest known way to reach it. The recent
  // distances after it are worked out once the node is final, from the node it came from.
  struct path_node {
    std::uint32_t cost;
    std::uint32_t distance;    // of the match that ends here
    std::uint16_t length;      // 0: reached by a literal
    std::int8_t recent;        // recent distance index of that match, -1 for a new one
  };

  // The byte at an absolute position of the data: within the window.
  const unsigned char* at(std::size_t pos) const { return window_.get() + (pos - base_); }
  // Reads on until the data before `end` are in the window, keeping the dictionary's
  // reach behind `pos` and every position not yet in the chains.
  void load_until(std::size_t pos, std::size_t end);
  void insert_until(std::size_t pos);
  // Puts the next position (inserted_) into the tables; returns what they held before.
  search_start insert_next();
  candidate best_match(std::size_t pos, std::size_t floor, std::size_t end) const;
  // Matches at pos of increasing length from the hash chains, each the nearest of its length.
  void all_matches(std::size_t pos, std::size_t reach, int limit, std::vector<found_match>& out) const;
  // The short probes of a search; false when they end it before the chain.
  bool begin_walk(match_walk& walk, const search_start& start) const;
  // The next chain candidate of a search; false when the search is over.
  bool walk_step(match_walk& walk) const;
  // Searches the positions [from, to) (none of them in the chains yet) taking turns, and
  // puts them into the chains; their matches are then read with matches_ahead().
  void find_ahead(std::size_t from, std::size_t to, std::size_t floor, std::size_t end);
  const found_match* matches_ahead(std::size_t pos, int& count) const;
  void emit(const candidate& match, lz_token_sink& tokens);
  void emit_literal(std::size_t pos, lz_token_sink& tokens);
  std::uint32_t parse_lazy(std::size_t floor, std::size_t start, std::size_t end,
                           lz_token_sink& tokens);
  std::uint32_t parse_optimal(std::size_t floor, std::size_t start, std::size_t end,
                              lz_token_sink& tokens);
  void update_prices();

  std::size_t size_;
  lz_level level_;
  lz_source source_;
  std::unique_ptr<unsigned char[]> window_;
  std::size_t base_ = 0;    // absolute position of window_[0]
  std::size_t loaded_ = 0;  // absolute end of the data read so far
  std::unique_ptr<std::uint32_t[]> head_;   // 4-byte hash -> newest position + 1
  std::unique_ptr<std::uint32_t[]> head3_;  // 3-byte hash -> newest position + 1
  std::unique_ptr<std::uint32_t[]> head2_;  // 2 bytes -> newest position + 1
  std::unique_ptr<std::uint32_t[]> chain_;  // position in the window -> previous + 1
  std::size_t inserted_ = 0;                // positions below this are in the chains
  std::uint32_t recent_[4];                 // recent distances, newest first
  // Symbol statistics of the tokens emitted so far and the prices (in 1/16 bit) that
  // the optimal parse derives from them.
  std::uint32_t main_counts_[283];
  std::uint32_t length_counts_[256];
  std::uint32_t main_price_[283];
  std::uint32_t length_price_[256];
  mutable std::vector<found_match> found_;  // scratch of the match search
  // The searches made ahead of the optimal parse: matches of the positions from
  // ahead_from_, (2 + chain depth) slots each.
  std::size_t ahead_from_ = 0;
  std::vector<found_match> ahead_found_;
  std::vector<int> ahead_count_;
  // The optimal parse's nodes of a span and their recent distances (kept between entries).
  std::vector<path_node> nodes_;
  std::vector<std::array<std::uint32_t, 4>> node_recents_;
};

}  // namespace qvxpack
