// The archive reader: the CRC register, clipped reads over the package region, the main
// header search and the walk from header to header.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ace_support.h"
#include "ace/ace_crc.h"
#include "ace/ace_reader.h"
#include "core/state.h"

using namespace acetest;

namespace {

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

bytes concat(std::initializer_list<bytes> parts) {
  bytes all;
  for (const bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Bit by bit, straight from the polynomial: an independent reference for the tables.
std::uint32_t reference_crc(const std::uint8_t* p, size_t n) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < n; i++) {
    crc ^= p[i];
    for (int b = 0; b < 8; b++) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

TEST(AceCrc, KnownValuesAndEveryLengthAndAlignment) {
  ace_crc32_init();
  EXPECT_EQ(ace_crc32(0xFFFFFFFF, "abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(ace_crc32(0xFFFFFFFF, "", 0), 0xFFFFFFFFu);
  std::mt19937 rng(7);
  bytes data(1100);  // long enough for several runs of two 128-byte lanes and a tail
  for (auto& b : data) b = (std::uint8_t)rng();
  for (size_t start = 0; start < 8; start++)
    for (size_t n = 0; n + start <= data.size(); n += 1 + n / 8) {
      std::uint32_t expected = reference_crc(data.data() + start, n);
      ASSERT_EQ(ace_crc32(0xFFFFFFFF, data.data() + start, (unsigned)n), expected) << start << " " << n;
      bytes copy(n + 1, 0xA5);
      ASSERT_EQ(ace_crc32_copy(0xFFFFFFFF, copy.data(), data.data() + start, (unsigned)n), expected) << start << " " << n;
      ASSERT_TRUE(std::equal(copy.begin(), copy.begin() + n, data.begin() + start)) << start << " " << n;
      ASSERT_EQ(copy[n], 0xA5) << start << " " << n;
    }
  // The register continues across calls.
  std::uint32_t split = ace_crc32(ace_crc32(0xFFFFFFFF, data.data(), 13), data.data() + 13, 1087);
  EXPECT_EQ(split, reference_crc(data.data(), 1100));
}

// Both ways of computing the register (the tables, and folding where the processor can)
// agree with the tables on every length from the shortest fold on, every alignment and
// any register to continue from.
TEST(AceCrc, FoldingAgreesWithTheTables) {
  if (!ace_crc_can_fold()) GTEST_SKIP() << "this processor cannot fold";
  ace_crc32_init();
  std::mt19937 rng(8);
  bytes data(4200);
  for (auto& b : data) b = (std::uint8_t)rng();
  for (size_t start = 0; start < 16; start++)
    for (size_t n = ACE_CRC_FOLD_MIN; n + start <= data.size(); n += 1 + n / 16) {
      std::uint32_t from = (std::uint32_t)rng();
      ASSERT_EQ(ace_crc32_fold(from, data.data() + start, (unsigned)n),
                ace_crc32_tables(from, data.data() + start, (unsigned)n))
          << start << " " << n;
    }
  EXPECT_EQ(ace_crc32_fold(0xFFFFFFFF, data.data(), (unsigned)data.size()), reference_crc(data.data(), data.size()));
}

TEST(AceRead, ReadsStopAtTheRegionEnd) {
  bytes file;
  for (int i = 0; i < 50; i++) file.push_back((std::uint8_t)i);
  Region region(file, 10, 20);
  ace_open();
  EXPECT_EQ(std::ftell(own_executable_stream), 10L);
  std::uint8_t buf[16];
  ace_seek(15, ACE_SEEK_START);
  ASSERT_EQ(ace_read(buf, 10), 5u);
  EXPECT_EQ(buf[0], 25);
  EXPECT_EQ(buf[4], 29);
  EXPECT_EQ(ace_read(buf, 10), 0u);
  ace_seek(-3, ACE_SEEK_CURRENT);
  EXPECT_EQ(ace_read(buf, 10), 3u);
}

TEST(AceReadData, NeverPassesTheDataArea) {
  FileSpec f = stored_file("a", text("12345"));
  bytes a = concat({archive(0, {f}), text("NEXTDATA")});
  Region region(a);
  ace_open();
  ASSERT_TRUE(ace_find_archive());
  ASSERT_TRUE(ace_next_header());
  std::uint8_t buf[100] = {};
  EXPECT_EQ(ace_read_data(buf, 0), 0u);
  EXPECT_EQ(ace_read_data(buf, 2), 2u);
  EXPECT_EQ(ace_read_data(buf, 100), 3u);
  EXPECT_EQ(std::string((char*)buf, 3), "345");
  EXPECT_EQ(ace_skip_count, 0u);
  EXPECT_EQ(ace_read_data(buf, 100), 0u);
}

TEST(AceReadData, NothingOnceTheErrorCodeIsSet) {
  Region region(archive(0, {stored_file("a", text("12345"))}));
  ace_open();
  ASSERT_TRUE(ace_find_archive());
  ASSERT_TRUE(ace_next_header());
  extraction_error_code = 7;
  std::uint8_t buf[8];
  EXPECT_EQ(ace_read_data(buf, 5), 0u);
  EXPECT_EQ(ace_skip_count, 5u);
}

TEST(AceReadData, ReadErrorIsReported) {
  Region region(bytes(100, 0));
  FILE* unreadable = (std::fopen)("/dev/null", "w");
  ASSERT_NE(unreadable, nullptr);
  own_executable_stream = unreadable;
  ace_skip_count = 50;
  std::uint8_t buf[10];
  ace_read_data(buf, 10);
  EXPECT_EQ(extraction_error_code, 6);
  EXPECT_EQ(installation_state, INSTALL_ABORTED);
  EXPECT_EQ(failure_kind, FAILURE_ERROR_REPORTED);
  std::fclose(unreadable);
}

std::vector<FileSpec> three_files() {
  return {stored_file("one", text("first")), stored_file("two", text("second")),
          stored_file("three", text("third")), stored_file("four", text("fourth"))};
}

TEST(AceWalk, HeaderCrcMismatchEndsTheWalkSilently) {
  bytes a = archive(0, three_files());
  // The third file header: main header, then two files of 2+2+(31+3)+5 and 2+2+(31+3)+6 bytes.
  size_t third = 4 + 49 + (4 + 34 + 5) + (4 + 34 + 6);
  a[third + 4 + 20] ^= 1;
  Region region(a);
  Walk w = walk();
  ASSERT_TRUE(w.found);
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[1].name, "two");
  EXPECT_EQ(failure_kind, FAILURE_NONE);
  EXPECT_EQ(extraction_error_code, 0);
}

TEST(AceWalk, ShortTailEndsTheWalkNormally) {
  Region region(concat({archive(0, three_files()), bytes{1, 2, 3}}));
  Walk w = walk();
  ASSERT_EQ(w.entries.size(), 4u);
  for (const Entry& e : w.entries) EXPECT_TRUE(e.crc_ok) << e.name;
}

TEST(AceWalk, TruncatedDataAreaFailsItsCrc) {
  bytes a = archive(0, {stored_file("one", text("first")), stored_file("two", bytes(3000, 'z'))});
  a.resize(a.size() - 1000);
  Region region(a);
  Walk w = walk();
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_TRUE(w.entries[0].crc_ok);
  EXPECT_FALSE(w.entries[1].crc_ok);
  EXPECT_EQ(w.entries[1].data.size(), 2000u);
}

// Other header types are read, checked and passed over with their data area; an added
// size far beyond the region ends the walk instead of moving backwards.
TEST(AceWalk, OtherHeaderTypesArePassedOver) {
  bytes recovery_body = {2, 0x01, 0x00, 4, 0, 0, 0, 9, 9};
  bytes a = concat({archive(0, {stored_file("one", text("first"))}), block(recovery_body, text("DATA")),
                    block(file_body(stored_file("two", text("second"))), text("second"))});
  Region region(a);
  Walk w = walk();
  EXPECT_EQ(w.other_headers, 1);
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_TRUE(w.entries[1].crc_ok);
}

TEST(AceWalk, HugeAddedSizeEndsTheWalk) {
  bytes huge_body = {2, 0x01, 0x00, 0xF0, 0xFF, 0xFF, 0xFF};
  bytes a = concat({archive(0, {stored_file("one", text("first"))}), block(huge_body, text("DATA")),
                    block(file_body(stored_file("two", text("second"))), text("second"))});
  Region region(a);
  Walk w = walk();
  EXPECT_EQ(w.entries.size(), 1u);
  EXPECT_FALSE(ace_next_header());
}

// Bodies over 2039 bytes: only the first 2039 are kept, the rest still counts for the CRC.
TEST(AceWalk, OversizeHeaders) {
  for (size_t size : {2039u, 2040u, 5000u}) {
    FileSpec f = stored_file(std::string(size - 31, 'n'), text("data"));
    bytes a = archive(0, {f});
    {
      Region region(a);
      Walk w = walk();
      ASSERT_EQ(w.entries.size(), 1u) << size;
      EXPECT_EQ(w.entries[0].name, std::string(std::min<size_t>(size - 31, ACE_MAX_STORED_NAME), 'n'));
      EXPECT_EQ(ace_header_record.name_length, size - 31);
      EXPECT_TRUE(w.entries[0].crc_ok);
    }
    a[a.size() - 5] = 'm';  // the last name byte
    Region region(a);
    EXPECT_TRUE(walk().entries.empty()) << size;
  }
}

TEST(AceWalk, NulEndsTheName) {
  FileSpec f = stored_file(std::string("abc\0def", 7), text("x"));
  Region region(archive(0, {f}));
  Walk w = walk();
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].name, "abc");
}

// Where the main header may stand: behind other bytes, straddling the first 1024-byte
// read, within the 64 KiB limit or beyond it.
TEST(AceFindArchive, SearchWindow) {
  struct { size_t junk; bool found; } cases[] = {
      {0, true}, {1013, true}, {1017, true}, {1500, true}, {5000, true}, {64000, true}, {65600, false}};
  for (const auto& c : cases) {
    bytes a = concat({bytes(c.junk, 0x2A), archive(0x1000, three_files())});
    Region region(a);
    Walk w = walk();
    EXPECT_EQ(w.found, c.found) << c.junk;
    if (c.found) {
      EXPECT_EQ(w.entries.size(), 4u) << c.junk;
      EXPECT_EQ(ace_archive_state.solid, 0);
    }
  }
}

// A false signature whose header claims more than 2039 bytes must not spoil the window
// for the real main header behind it.
TEST(AceFindArchive, FalseSignatureWithOversizeHeader) {
  bytes false_block = {0x11, 0x22, 0x00, 0x10, 0, 0, 0};  // header size 4096
  bytes a = concat({bytes(100, 1), false_block, text("**ACE**"), bytes(30, 2), archive(0x8000, three_files()),
                    bytes(5000, 0)});
  Region region(a);
  Walk w = walk();
  ASSERT_TRUE(w.found);
  EXPECT_EQ(ace_archive_state.solid, 1);
  EXPECT_EQ(w.entries.size(), 4u);
}

// A region that claims more bytes than the file holds ends the search at the file's end.
TEST(AceFindArchive, RegionLongerThanTheFile) {
  bytes file(3000, 7);
  Region region(file, 0, 1000000);
  ace_open();
  EXPECT_FALSE(ace_find_archive());
}

}  // namespace
