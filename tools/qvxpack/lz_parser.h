// LZ77 parsing of one entry into the symbols of the method-1 stream: literals, matches
// with one of the four recent distances, and matches with a new distance.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Hash chains over one buffer that holds every entry of an archive back to back, so
// that the entries of a solid archive can refer to the ones before them.
class lz_parser {
 public:
  lz_parser(const unsigned char* data, std::size_t size, int level);
  ~lz_parser();

  // Parses data[start, end). Matches reach back no further than `floor` (the entry's
  // own start in a non-solid archive, an earlier entry in a solid one) and no further
  // than the dictionary. The recent distances start cleared, as the decoder's do.
  // Returns the largest distance used.
  std::uint32_t parse(std::size_t floor, std::size_t start, std::size_t end,
                      std::vector<lz_token>& tokens);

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
  struct path_node;

  void insert_until(std::size_t pos);
  candidate best_match(std::size_t pos, std::size_t floor, std::size_t end) const;
  // Matches at pos of increasing length from the hash chains, each the nearest of its length.
  void all_matches(std::size_t pos, std::size_t reach, int limit, std::vector<found_match>& out) const;
  void emit(const candidate& match, std::vector<lz_token>& tokens);
  void emit_literal(std::size_t pos, std::vector<lz_token>& tokens);
  std::uint32_t parse_lazy(std::size_t floor, std::size_t start, std::size_t end,
                           std::vector<lz_token>& tokens);
  std::uint32_t parse_optimal(std::size_t floor, std::size_t start, std::size_t end,
                              std::vector<lz_token>& tokens);
  void update_prices();

  const unsigned char* data_;
  std::size_t size_;
  lz_level level_;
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
};

}  // namespace qvxpack
