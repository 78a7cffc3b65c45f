// The real archives made by a real archiver: every entry must decode with a matching data
// CRC and the two originals must come out byte for byte.
#include <gtest/gtest.h>

#include "ace_support.h"
#include "ace/ace_reader.h"
#include "core/state.h"

using namespace acetest;

namespace {

struct FixtureCase {
  const char* archive;
  int solid;
  std::uint16_t file_flags;
};

class RealArchive : public ::testing::TestWithParam<FixtureCase> {};

const Entry& entry_named(const Walk& w, const std::string& name) {
  for (const Entry& e : w.entries)
    if (e.name == name) return e;
  static const Entry missing;
  ADD_FAILURE() << "no entry " << name;
  return missing;
}

void expect_fixture_contents(const Walk& w) {
  ASSERT_TRUE(w.found);
  ASSERT_EQ(w.entries.size(), 5u);
  for (const Entry& e : w.entries) EXPECT_TRUE(e.crc_ok) << e.name;
  for (const char* dir : {"exe", "jpg"}) {
    EXPECT_EQ(entry_named(w, dir).attributes & 0x10, 0x10u);
    EXPECT_TRUE(entry_named(w, dir).data.empty());
  }
  EXPECT_EQ(entry_named(w, "exe\\test.exe").data, read_file(fixture("test.exe")));
  EXPECT_EQ(entry_named(w, "jpg\\test.jpg").data, read_file(fixture("test.jpg")));
  EXPECT_EQ(entry_named(w, "Tect.txt.txt").data.size(), 15498u);
  EXPECT_EQ(extraction_error_code, 0);
  EXPECT_EQ(failure_kind, FAILURE_NONE);
}

TEST_P(RealArchive, EveryEntryDecodesWithItsCrc) {
  Region region(read_file(fixture(GetParam().archive)));
  Walk w = walk();
  expect_fixture_contents(w);
  EXPECT_EQ(ace_archive_state.solid, GetParam().solid);
  EXPECT_EQ(ace_archive_state.volume_number, 0);
  EXPECT_EQ(entry_named(w, "exe\\test.exe").flags, GetParam().file_flags);
}

// The archive inside a larger file, between other bytes and the next package's marker:
// reads never pass the region's end, and positions count from its start.
TEST_P(RealArchive, DecodesInsideAPackageRegion) {
  bytes archive = read_file(fixture(GetParam().archive));
  bytes file(3001, 'x');
  const std::string tail = "KELPAR-ACE1 86-5236498~**ACE**";
  file.insert(file.end(), archive.begin(), archive.end());
  file.insert(file.end(), tail.begin(), tail.end());
  Region region(file, 3001, (long)archive.size());
  expect_fixture_contents(walk());
  EXPECT_EQ(std::ftell(own_executable_stream), 3001L);  // rewound to the region start
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RealArchive,
                         ::testing::Values(FixtureCase{"Ace.method1.ace", 0, 0x0001},
                                           FixtureCase{"Ace.store.ace", 1, 0x8001}),
                         [](const auto& info) { return std::string(info.param.solid ? "Stored" : "Method1"); });

// Method-1 calls stop taking symbols at 1789 bytes, so every block but the last holds
// 1789..2047 bytes; stored blocks fill the whole 2048.
TEST(RealArchive, BlockSizes) {
  struct { const char* archive; unsigned low, high; } cases[] = {
      {"Ace.method1.ace", 1789, 2047}, {"Ace.store.ace", 2048, 2048}};
  for (const auto& c : cases) {
    Region region(read_file(fixture(c.archive)));
    Walk w = walk();
    const auto& sizes = entry_named(w, "exe\\test.exe").block_sizes;
    ASSERT_GT(sizes.size(), 2u);
    for (size_t i = 0; i + 1 < sizes.size(); i++) {
      EXPECT_GE(sizes[i], c.low) << c.archive << " block " << i;
      EXPECT_LE(sizes[i], c.high) << c.archive << " block " << i;
    }
  }
}

}  // namespace
