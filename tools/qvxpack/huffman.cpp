/*
 * Builds length-limited Huffman codes. limited_code_lengths runs package-merge: sorted leaves are
 * merged level by level with pairs packaged from the level before, and the chosen items of the
 * last level are expanded down to leaves. table_codes then assigns bit patterns in the decoder's
 * table order.
 */
#include "tools/qvxpack/huffman.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qvxpack {

namespace {

// One item of a package-merge list: a leaf (symbol) or a package of two items of the
// previous list.
struct pm_item {
  std::uint64_t weight;
  int symbol;  // >= 0 for a leaf, -1 for a package
  int left;    // package: index of its first child in the previous list
};

// Each leaf reached adds one bit; a package recurses into its two children one level down, so
// recursion is at most max_bits deep.
void count_lengths(const std::vector<std::vector<pm_item>>& lists, int level, int index,
                   std::uint8_t* lengths) {
  const pm_item& item = lists[level][index];
  if (item.symbol >= 0) {
    ++lengths[item.symbol];
    return;
  }
  count_lengths(lists, level - 1, item.left, lengths);
  count_lengths(lists, level - 1, item.left + 1, lengths);
}

// The decoder's range sort: descending by key, not stable; reproduced step by step
// because the order of equal keys decides which symbol gets which code.
void range_sort(std::uint8_t* key, std::uint16_t* symbol, int left, int right) {
  std::uint8_t pivot = key[right];
  int i = left, j = right;
  do {
    while (key[i] > pivot) ++i;
    while (key[j] < pivot) --j;
    if (i <= j) {
      std::swap(key[i], key[j]);
      std::swap(symbol[i], symbol[j]);
      ++i;
      --j;
    }
  } while (i < j);
  if (left < j) {
    if (left < j - 1) {
      range_sort(key, symbol, left, j);
    } else if (key[left] < key[j]) {
      std::swap(key[left], key[j]);
      std::swap(symbol[left], symbol[j]);
    }
  }
  if (right > i) {
    if (i < right - 1) {
      range_sort(key, symbol, i, right);
    } else if (key[i] < key[right]) {
      std::swap(key[i], key[right]);
      std::swap(symbol[i], symbol[right]);
    }
  }
}

}  // namespace

void limited_code_lengths(const std::uint32_t* freq, int count, int max_bits,
                          std::uint8_t* lengths) {
  std::vector<pm_item> leaves;
  for (int s = 0; s < count; ++s) {
    lengths[s] = 0;
    if (freq[s] != 0) leaves.push_back({freq[s], s, 0});
  }
  if (leaves.empty()) return;
  if (leaves.size() == 1) {
    lengths[leaves[0].symbol] = 1;
    return;
  }
  // Stable, so equal weights keep symbol order and the same input always gives the same lengths.
  std::stable_sort(leaves.begin(), leaves.end(),
                   [](const pm_item& a, const pm_item& b) { return a.weight < b.weight; });
  std::vector<std::vector<pm_item>> lists(max_bits);
  lists[0] = leaves;
  for (int level = 1; level < max_bits; ++level) {
    const std::vector<pm_item>& previous = lists[level - 1];
    std::vector<pm_item>& merged = lists[level];
    merged.reserve(leaves.size() + previous.size() / 2);
    std::size_t leaf = 0, pair = 0;
    while (leaf < leaves.size() || pair + 1 < previous.size()) {
      // A pair is taken only when strictly lighter than the next leaf, so ties go to the leaf; an
      // odd item left at the end of the previous list is never packaged.
      bool take_pair = pair + 1 < previous.size() &&
                       (leaf == leaves.size() ||
                        previous[pair].weight + previous[pair + 1].weight < leaves[leaf].weight);
      if (take_pair) {
        merged.push_back({previous[pair].weight + previous[pair + 1].weight, -1, int(pair)});
        pair += 2;
      } else {
        merged.push_back(leaves[leaf++]);
      }
    }
  }
  // For n used symbols 2n-2 items are chosen. Weights a=1, b=1, c=2 with max_bits 2 give lists[1]
  // = a, b, c, (a+b), all four chosen, so a and b get 2 bits and c gets 1.
  int selected = 2 * int(leaves.size()) - 2;
  for (int i = 0; i < selected; ++i) count_lengths(lists, max_bits - 1, i, lengths);
}

void table_codes(const std::uint8_t* lengths, int n, int table_bits, std::uint16_t* codes,
                 std::uint8_t* consumed) {
  std::vector<std::uint8_t> key(n + 2);
  std::vector<std::uint16_t> symbol(n + 2);
  for (int k = 0; k <= n; ++k) {
    key[k] = lengths[k];
    symbol[k] = std::uint16_t(k);
    codes[k] = 0;
    consumed[k] = lengths[k];
  }
  if (n > 0) range_sort(key.data(), symbol.data(), 0, n);
  key[n + 1] = 0;
  int used = 0;
  while (key[used] != 0) ++used;
  if (used < 2) {
    consumed[symbol[0]] = 1;
    codes[symbol[0]] = 0;
    return;
  }
  unsigned entry = 0;
  // Codes are handed out from the shortest length upward, each taking 2^(table_bits-length) table
  // entries; with table_bits 4 and lengths 1, 2, 2 the codes are 0, 10 and 11.
  for (int pos = used - 1; pos >= 0; --pos) {
    int length = key[pos];
    codes[symbol[pos]] = std::uint16_t(entry >> (table_bits - length));
    entry += 1u << (table_bits - length);
  }
}

}  // namespace qvxpack
