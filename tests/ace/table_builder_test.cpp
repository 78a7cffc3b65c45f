// The table builder's order among codes of equal length comes from its range sort; the
// decoder reaches that order through a shortcut for ranges of equal keys. Here it is
// checked against the sort done plainly, step by step, on many random sets of lengths.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "ace/dec_state.h"

namespace {

struct Plain {
  std::vector<unsigned> key, symbol;

  void swap_entries(int a, int b) {
    std::swap(key[a], key[b]);
    std::swap(symbol[a], symbol[b]);
  }

  void sort(int left, int right) {
    unsigned p = key[right];
    int i = left, j = right;
    do {
      while (key[i] > p) i++;
      while (key[j] < p) j--;
      if (i <= j) {
        swap_entries(i, j);
        i++;
        j--;
      }
    } while (i < j);
    if (left < j) {
      if (left < j - 1)
        sort(left, j);
      else if (key[left] < key[j])
        swap_entries(left, j);
    }
    if (right > i) {
      if (i < right - 1)
        sort(i, right);
      else if (key[i] < key[right])
        swap_entries(i, right);
    }
  }
};

// The table of 2^bits entries that the plain sort yields (filled from an empty table).
std::vector<std::uint32_t> plain_table(std::vector<std::uint8_t>& lengths, unsigned bits, unsigned n, bool& ok) {
  Plain s;
  for (unsigned k = 0; k <= n; k++) {
    s.key.push_back(lengths[k]);
    s.symbol.push_back(k);
  }
  if (n > 0) s.sort(0, (int)n);
  s.key.push_back(0);
  unsigned used = 0;
  while (s.key[used] != 0) used++;
  if (used < 2) {
    lengths[s.symbol[0]] = 1;
    if (used == 0) used = 1;
  }
  std::vector<std::uint32_t> table(1u << bits, 0);
  unsigned fill = 0;
  ok = true;
  for (int k = (int)used - 1; k >= 0 && fill < table.size(); k--) {
    if (s.key[k] > bits || fill + (1u << (bits - s.key[k])) > table.size()) {
      ok = false;
      return table;
    }
    for (unsigned e = 0; e < (1u << (bits - s.key[k])); e++) table[fill++] = s.symbol[k];
  }
  return table;
}

TEST(TableBuilder, SameOrderAsThePlainRangeSort) {
  std::mt19937 rng(11);
  int built = 0;
  for (int round = 0; round < 3000; round++) {
    unsigned n = round < 300 ? round % 283 : rng() % 283;
    unsigned distinct = 1 + rng() % 12;
    unsigned zero_share = rng() % 100;
    std::vector<std::uint8_t> lengths(283, 0);
    for (unsigned k = 0; k <= n; k++)
      lengths[k] = (rng() % 100 < zero_share) ? 0 : (std::uint8_t)(1 + rng() % distinct);
    std::vector<std::uint8_t> expected_lengths = lengths;
    bool expected_ok;
    std::vector<std::uint32_t> expected = plain_table(expected_lengths, DEC_TABLE_BITS, n, expected_ok);

    std::vector<std::uint32_t> table(1u << DEC_TABLE_BITS, 0);
    bool ok = dec_build_table(DEC_TABLE_BITS, n, lengths.data(), table.data());
    ASSERT_EQ(ok, expected_ok) << "round " << round;
    if (!ok) continue;
    built++;
    ASSERT_EQ(lengths, expected_lengths) << "round " << round;
    for (size_t e = 0; e < table.size(); e++) {
      ASSERT_EQ(dec_entry_symbol(table[e]), expected[e]) << "round " << round << " entry " << e;
      ASSERT_EQ(dec_entry_bits(table[e]), lengths[expected[e]]) << "round " << round << " entry " << e;
    }
  }
  EXPECT_GT(built, 1000);
}

}  // namespace
