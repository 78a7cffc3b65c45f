// Length-limited codes: skewed statistics that an unlimited Huffman code would give
// codes longer than the decoder's 11-bit tables.
#include <gtest/gtest.h>

#include "tests/qvxpack/test_data.h"
#include "tools/qvxpack/ace_archive.h"
#include "tools/qvxpack/archive_reader.h"
#include "tools/qvxpack/huffman.h"

namespace {

using namespace qvxpack;
using namespace qvxpack_test;

// Fibonacci frequencies make an unlimited Huffman tree nearly as deep as the 40 symbols. Both
// limits therefore force length limiting.
TEST(Huffman, FibonacciFrequenciesStayWithinTheLimitAndFillTheCode) {
  std::uint32_t freq[40];
  freq[0] = freq[1] = 1;
  for (int i = 2; i < 40; ++i) freq[i] = freq[i - 1] + freq[i - 2];
  for (int limit : {7, 11}) {
    std::uint8_t lengths[40];
    limited_code_lengths(freq, 40, limit, lengths);
    double kraft = 0;
    for (int s = 0; s < 40; ++s) {
      EXPECT_GE(lengths[s], 1);
      EXPECT_LE(lengths[s], limit);
      kraft += 1.0 / double(1u << lengths[s]);
    }
    // A Kraft sum of exactly 1 means the limited code leaves no code space unused.
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "limit " << limit;
    // Frequencies grow with the index, so lengths must never grow with it.
    for (int s = 1; s < 40; ++s) EXPECT_LE(lengths[s], lengths[s - 1]);  // likelier, shorter
  }
}

TEST(Huffman, CodesAreAPrefixCodeInTableOrder) {
  // Lengths with many ties: the codes must still cover the table without overlap.
  std::uint8_t lengths[9] = {4, 2, 3, 4, 0, 2, 4, 3, 4};  // 2 x 1/4 + 2 x 1/8 + 4 x 1/16
  std::uint16_t codes[9];
  std::uint8_t consumed[9];
  table_codes(lengths, 8, 11, codes, consumed);
  // There is one slot per 11-bit table entry (2048). A code of length L owns the 2^(11-L) slots
  // starting at code << (11-L); for example, a length-2 code owns 512 slots.
  std::vector<int> owner(2048, -1);
  for (int s = 0; s < 9; ++s) {
    if (lengths[s] == 0) continue;
    EXPECT_EQ(consumed[s], lengths[s]);
    unsigned first = unsigned(codes[s]) << (11 - lengths[s]);
    for (unsigned e = first; e < first + (1u << (11 - lengths[s])); ++e) {
      ASSERT_EQ(owner[e], -1) << "symbol " << s << " overlaps " << owner[e];
      owner[e] = s;
    }
  }
  // No slot is left unowned, so the codes cover the whole table.
  EXPECT_EQ(std::count(owner.begin(), owner.end(), -1), 0);
}

TEST(Huffman, SkewedLiteralsRoundTripThroughTheDecoder) {
  // Bytes drawn with Fibonacci weights, so the literal code needs the 11-bit limit.
  std::vector<std::uint64_t> weight(30);
  weight[0] = weight[1] = 1;
  for (int i = 2; i < 30; ++i) weight[i] = weight[i - 1] + weight[i - 2];
  std::uint64_t total = 0;
  for (std::uint64_t w : weight) total += w;
  std::uint32_t seed = 99;
  bytes data(300000);
  for (auto& b : data) {
    // Two 32-bit draws are joined into 64 bits before the modulo, because the Fibonacci total
    // outgrows 32 bits.
    std::uint64_t pick = (std::uint64_t(next_random(seed)) << 32 | next_random(seed)) % total;
    int s = 0;
    while (pick >= weight[s]) pick -= weight[s++];
    // Multiplying by 7 keeps the 30 symbols distinct as bytes.
    b = static_cast<unsigned char>(s * 7);
  }
  bytes archive;
  std::string error;
  ASSERT_TRUE(write_archive({{"skewed.bin", data, 0, attribute_archive}}, {}, archive, error)) << error;
  archive_summary summary;
  int checked = 0;
  ASSERT_TRUE(walk_archive(
      archive, true,
      [&](const entry_info& info, const bytes* got, entry_status status) {
        // Method 1 means the entry was compressed rather than stored (method 0), so the long codes
        // were really exercised.
        EXPECT_EQ(info.method, 1);
        EXPECT_EQ(status, entry_status::ok);
        EXPECT_TRUE(got && *got == data);
        ++checked;
        return true;
      },
      summary, error))
      << error;
  EXPECT_EQ(checked, 1);
}

}  // namespace
