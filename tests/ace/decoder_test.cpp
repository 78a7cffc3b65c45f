// The decompressor: refusals, stored entries, and method-1 streams written bit by bit to
// reach the edges of the format (long matches, recent distances, odd code tables, block
// sizes, the dictionary's end and solid carry-over).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <deque>
#include <random>

#include "ace_support.h"
#include "ace/ace_reader.h"
#include "ace/dec_state.h"
#include "ace/decompressor.h"
#include "core/state.h"

using namespace acetest;

namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// A symbol of the stream: a literal, a match with a new distance or with recent distance k.
struct Token {
  char kind;  // 'L', 'N', 'R'
  std::uint32_t value;
  unsigned length = 0;
};
Token lit(unsigned byte) { return {'L', byte}; }
Token match(std::uint32_t distance, unsigned length) { return {'N', distance, length}; }
Token recent(unsigned k, unsigned length) { return {'R', k, length}; }

void encode(LzWriter& w, const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if (t.kind == 'L') w.literal(t.value);
    if (t.kind == 'N') w.new_match(t.value, t.length);
    if (t.kind == 'R') w.recent_match(t.value, t.length);
  }
}

// What the tokens mean, worked out independently of the decoder: a newest-first list of
// the four recent distances (all 1 at an entry's start) and byte-wise copies from history.
bytes expand(const std::vector<Token>& tokens, bytes history = {}) {
  size_t start = history.size();
  std::deque<std::uint32_t> recents = {1, 1, 1, 1};
  for (const Token& t : tokens) {
    if (t.kind == 'L') {
      history.push_back((std::uint8_t)t.value);
      continue;
    }
    std::uint32_t distance = t.value;
    if (t.kind == 'R') {
      distance = recents[t.value];
      recents.erase(recents.begin() + t.value);
    } else {
      recents.pop_back();
    }
    recents.push_front(distance);
    for (unsigned i = 0; i < t.length; i++) history.push_back(history[history.size() - distance]);
  }
  return bytes(history.begin() + start, history.end());
}

// One flat block holding all tokens.
bytes flat_stream(const std::vector<Token>& tokens) {
  LzWriter w;
  w.flat_block_header((unsigned)tokens.size());
  encode(w, tokens);
  return w.finish();
}

std::vector<Token> random_literals(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Token> t;
  for (size_t i = 0; i < n; i++) t.push_back(lit(rng() & 0xFF));
  return t;
}

std::vector<Token> operator+(std::vector<Token> a, const std::vector<Token>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Walk walk_archive(const bytes& a) {
  Region region(a);
  return walk();
}

// ---- refusals ----

struct Refusal {
  const char* what;
  std::uint16_t flags;
  std::uint8_t method;
  std::uint16_t parameter;
  int code;
  const char* message;
};

class DecoderRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(DecoderRefusal, SetsTheCodeAndShowsTheMessage) {
  const Refusal& r = GetParam();
  FileSpec f = packed_file("f", text("abc"), flat_stream({lit('a'), lit('b'), lit('c')}));
  f.flags = r.flags;
  f.method = r.method;
  f.parameter = r.parameter;
  Region region(archive(0, {f}));
  testing::internal::CaptureStderr();
  Walk w = walk();
  std::string shown = testing::internal::GetCapturedStderr();
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(extraction_error_code, r.code);
  if (r.code == 0) {
    EXPECT_TRUE(w.entries[0].crc_ok);
    EXPECT_EQ(failure_kind, FAILURE_NONE);
  } else {
    EXPECT_TRUE(w.entries[0].data.empty());
    EXPECT_EQ(failure_kind, FAILURE_ERROR_REPORTED);
    EXPECT_EQ(installation_state, INSTALL_ABORTED);
    EXPECT_THAT(shown, testing::HasSubstr(r.message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DecoderRefusal,
    ::testing::Values(Refusal{"Encrypted", 0x4001, 1, 10, 10, "Found passworded file. Decryption not supported."},
                      Refusal{"Dictionary11", 0x0001, 1, 11, 1, "Not enough memory or dictionary of archive too large."},
                      Refusal{"Dictionary10", 0x0001, 1, 10 | 0xFFF0, 0, ""},
                      Refusal{"Method2", 0x0001, 2, 10, 10,
                              "File compressed with unknown method. Decompression not possible."}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- stored entries ----

TEST(Stored, NeverMoreThanTheOriginalSize) {
  FileSpec f = stored_file("f", text("0123456789"));
  f.packed = text("0123456789SURPLUS");
  Walk w = walk_archive(archive(0, {f, stored_file("g", text("next"))}));
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[0].data, text("0123456789"));
  EXPECT_TRUE(w.entries[0].crc_ok);
  EXPECT_TRUE(w.entries[1].crc_ok);
}

TEST(Stored, EmptyEntryKeepsTheInitialRegister) {
  Region region(archive(0, {stored_file("e", {}), packed_file("p", {}, {})}));
  ace_open();
  ASSERT_TRUE(ace_find_archive());
  std::uint8_t block[DEC_BLOCK_CAPACITY];
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(ace_next_header());
    dec_begin_file();
    EXPECT_EQ(dec_read_block(block, DEC_BLOCK_CAPACITY), 0u);
    EXPECT_EQ(dec_data_crc, 0xFFFFFFFFu);
  }
}

// ---- method 1 ----

TEST(Method1, LongestMatchesAtDistanceOne) {
  // A new distance of 1 reaches 257 bytes (base 2); recent distance 2 (still 1) reaches 258.
  std::vector<Token> t = {lit('x'), match(1, 257), recent(2, 258), lit('y')};
  bytes expected = bytes(1 + 257 + 258, 'x');
  expected.push_back('y');
  ASSERT_EQ(expand(t), expected);
  Walk w = walk_archive(archive(0, {packed_file("f", expected, flat_stream(t))}));
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].data, expected);
  EXPECT_TRUE(w.entries[0].crc_ok);
}

TEST(Method1, LengthBasesAndRecentDistances) {
  std::vector<Token> t = random_literals(9000, 1) +
                         std::vector<Token>{match(9000, 259), match(8192, 258), match(8193, 259),
                                            match(256, 257), match(257, 258), recent(3, 20), recent(0, 9),
                                            recent(1, 5), recent(2, 7), match(2, 3), recent(1, 4)};
  bytes expected = expand(t);
  Walk w = walk_archive(archive(0, {packed_file("f", expected, flat_stream(t))}));
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].data, expected);
  EXPECT_TRUE(w.entries[0].crc_ok);
}

// A block header with a block size of 0 holds 65536 symbols.
TEST(Method1, BlockSizeZeroMeans65536) {
  LzWriter w;
  w.flat_block_header(0);
  std::vector<Token> first = random_literals(65536, 2);
  encode(w, first);
  std::vector<std::uint8_t> main(283, 0), lengths(256, 0);
  main['a'] = 1;
  main['b'] = 1;
  w.block_header(main, lengths, 2);
  std::vector<Token> second = {lit('b'), lit('a')};
  encode(w, second);
  bytes expected = expand(first + second);
  Walk walk = walk_archive(archive(0, {packed_file("f", expected, w.finish())}));
  ASSERT_EQ(walk.entries.size(), 1u);
  EXPECT_EQ(walk.entries[0].data, expected);
  EXPECT_TRUE(walk.entries[0].crc_ok);
}

// A code with one used symbol: its length becomes 1 while it fills the first
// 2^(11 - sent length) entries. A code with none: the first symbol in sorted order fills
// the whole table. With two symbols of equal (zero) length the range sort puts symbol 1
// first, so a stream of zero bits is a run of 0x01 bytes.
TEST(Method1, CodesWithOneOrNoSymbol) {
  struct Case {
    std::vector<std::uint8_t> main;
    unsigned largest;
    std::uint8_t byte;
  } cases[] = {{std::vector<std::uint8_t>(283, 0), 1, 0x01}, {std::vector<std::uint8_t>(283, 0), 282, 0}};
  cases[1].main['A'] = 5;
  cases[1].byte = 'A';
  for (const Case& c : cases) {
    LzWriter w;
    w.block_header(c.main, std::vector<std::uint8_t>(256, 0), 200, c.largest);
    // Zero bits follow: each symbol costs one of them.
    bytes expected(200, c.byte);
    Walk walk = walk_archive(archive(0, {packed_file("f", expected, w.finish())}));
    ASSERT_EQ(walk.entries.size(), 1u);
    EXPECT_EQ(walk.entries[0].data, expected);
    EXPECT_TRUE(walk.entries[0].crc_ok);
  }
}

// Over-subscribed lengths fill the table until it is full; a code longer than the table
// fails the block header, and then the entry is over (the next call returns 0 at once).
TEST(Method1, TableBuilderFullAndFailing) {
  std::vector<std::uint8_t> full(283, 0), failing(283, 0), lengths(256, 8);
  full['a'] = full['b'] = full['c'] = 1;
  failing['a'] = 1;
  failing['z'] = 12;

  LzWriter w;
  w.flat_block_header(3);
  encode(w, {lit('1'), lit('2'), lit('3')});
  w.block_header(full, lengths, 2);
  bytes codes_taken;
  for (unsigned s : {'a', 'b', 'c'})
    try {
      w.literal(s);
      codes_taken.push_back((std::uint8_t)s);
    } catch (const std::exception&) {
    }
  ASSERT_EQ(codes_taken.size(), 2u);  // the table is full after two codes of length 1
  w.block_header(failing, lengths, 5);
  bytes stream = w.finish();

  bytes good = text("123");
  good.insert(good.end(), codes_taken.begin(), codes_taken.end());
  FileSpec f = packed_file("f", bytes(100, '?'), stream);
  Region region(archive(0, {f}));
  ace_open();
  ASSERT_TRUE(ace_find_archive());
  ASSERT_TRUE(ace_next_header());
  dec_begin_file();
  std::uint8_t block[DEC_BLOCK_CAPACITY];
  ASSERT_EQ(dec_read_block(block, DEC_BLOCK_CAPACITY), good.size());
  EXPECT_EQ(bytes(block, block + good.size()), good);
  EXPECT_EQ(dec_read_block(block, DEC_BLOCK_CAPACITY), 0u);
  EXPECT_EQ(extraction_error_code, 0);
  EXPECT_EQ(failure_kind, FAILURE_NONE);
}

// One call stops taking symbols at 1789 bytes; a last match of 259 makes it 2047.
TEST(Method1, OneCallYieldsAtMost2047) {
  bytes first = bytes(9000, 0);
  std::mt19937 rng(3);
  for (auto& b : first) b = (std::uint8_t)rng();
  std::vector<Token> t = random_literals(1788, 4) + std::vector<Token>{match(9000, 259)} + random_literals(10, 5);
  bytes expected = expand(t, first);
  Walk w = walk_archive(archive(0x8000, {stored_file("a", first), packed_file("b", expected, flat_stream(t))}));
  ASSERT_EQ(w.entries.size(), 2u);
  ASSERT_EQ(w.entries[1].block_sizes, (std::vector<unsigned>{2047, 10}));
  EXPECT_TRUE(w.entries[1].crc_ok);
}

// A last match that runs past the entry's original size: the surplus stays in the
// dictionary and is not returned.
TEST(Method1, OvershootIsNotReturned) {
  std::vector<Token> t = {lit('a'), lit('b'), lit('c'), lit('d'), lit('e'), match(5, 100)};
  bytes expected = text("abcdeabcde");
  Walk w = walk_archive(archive(0, {packed_file("f", expected, flat_stream(t))}));
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].data, expected);
  EXPECT_TRUE(w.entries[0].crc_ok);
}

TEST(Method1, TruncatedStreamFailsItsCrc) {
  std::vector<Token> t = random_literals(20000, 6);
  bytes stream = flat_stream(t);
  stream.resize(stream.size() / 2);
  Walk w = walk_archive(archive(0, {packed_file("f", expand(t), stream)}));
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_FALSE(w.entries[0].crc_ok);
  EXPECT_EQ(extraction_error_code, 0);
}

// ---- the dictionary ----

// In a solid archive a method-1 entry copies from the stored entry before it; without
// the solid flag the same bytes decode to something else.
TEST(Dictionary, SolidCarryOver) {
  bytes first = text("The quick brown fox jumps over the lazy dog");
  std::vector<Token> t = {lit('['), match(44, 19), lit(']')};
  bytes expected = expand(t, first);
  ASSERT_EQ(expected, text("[The quick brown fox]"));
  for (std::uint16_t flags : {0x9000, 0x1000}) {
    Walk w = walk_archive(archive(flags, {stored_file("a", first), packed_file("b", expected, flat_stream(t))}));
    ASSERT_EQ(w.entries.size(), 2u);
    EXPECT_EQ(w.entries[1].crc_ok, flags == 0x9000) << flags;
  }
}

// Without the solid flag every entry writes from dictionary position 0: a distance of
// 2^20 - 1 from position 2 reads position 3 on, which still hold the first entry's bytes.
TEST(Dictionary, NonSolidEntriesStartAtPositionZero) {
  std::vector<Token> t = {lit('X'), lit('Y'), match((1u << 20) - 1, 4)};
  bytes expected = text("XYDEFG");
  Walk w = walk_archive(archive(0x1000, {stored_file("a", text("ABCDEFGH")), packed_file("b", expected, flat_stream(t))}));
  ASSERT_EQ(dec.dictionary_bits, 20u);
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[1].data, expected);
}

// Copies write ahead of the match in pieces; the bytes just past it are the oldest of the
// dictionary and must be there for the longest distances. Here they still hold the first
// entry's bytes: after 40 literals and a 30-byte match, a distance of 2^20 - 1 reads
// positions 71 on.
TEST(Dictionary, MatchesLeaveTheBytesPastThemIntact) {
  bytes first(4096);
  std::mt19937 rng(12);
  for (auto& b : first) b = (std::uint8_t)rng();
  for (std::uint32_t distance : {1u, 3u, 8u, 10u, 16u, 20u}) {
    std::vector<Token> t = random_literals(40, 13) + std::vector<Token>{match(distance, 30)};
    bytes expected = expand(t);
    expected.insert(expected.end(), first.begin() + 71, first.begin() + 91);
    t.push_back(match((1u << 20) - 1, 20));
    Walk w = walk_archive(archive(0x1000, {stored_file("a", first), packed_file("b", expected, flat_stream(t))}));
    ASSERT_EQ(dec.dictionary_bits, 20u);
    ASSERT_EQ(w.entries.size(), 2u);
    EXPECT_EQ(w.entries[1].data, expected) << distance;
  }
}

// Output that runs past the dictionary's end comes back in order, matches copied across
// the end included.
TEST(Dictionary, WrapsAtItsEnd) {
  bytes first((1u << 20) - 700, 0);
  std::mt19937 rng(8);
  for (auto& b : first) b = (std::uint8_t)rng();
  std::vector<Token> t = random_literals(650, 9) +
                         std::vector<Token>{match(30, 100), match(2000, 258), match(1, 50)} + random_literals(600, 10) +
                         std::vector<Token>{match(9000, 259), recent(1, 200)};
  bytes expected = expand(t, first);
  Walk w = walk_archive(archive(0x8000, {stored_file("a", first), packed_file("b", expected, flat_stream(t))}));
  ASSERT_EQ(dec.dictionary_bits, 20u);
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[1].data, expected);
  EXPECT_TRUE(w.entries[1].crc_ok);
}

}  // namespace
