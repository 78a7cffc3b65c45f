// Decoding straight into the caller's buffer (dec_read_into) against decoding block by
// block through the dictionary (dec_read_block): the same bytes, data CRC registers and
// error codes for every entry, on real and packed archives and on thousands of damaged
// ones, at any piece size and with the two calls taking turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "ace_support.h"
#include "common/ace_header_crcs.h"
#include "ace/ace_reader.h"
#include "ace/decompressor.h"
#include "core/state.h"
#include "tools/qvxpack/ace_archive.h"

using namespace acetest;

namespace {

struct Outcome {
  bytes data;
  std::uint32_t crc;
  int error_code;
  bool operator==(const Outcome&) const = default;
};

// Which call decodes the k-th piece of an entry, and into how many bytes.
using Reader = std::function<unsigned(unsigned char* buffer, unsigned piece_index)>;

// A damaged size may claim gigabytes: an entry ends the walk after this much.
constexpr size_t output_cap = 4u << 20;

std::vector<Outcome> decode_all(const bytes& archive, const Reader& next_piece) {
  Region region(archive);
  std::vector<Outcome> entries;
  ace_open();
  if (!ace_find_archive()) return entries;
  bytes buffer(1 << 20);
  while (extraction_error_code == 0 && ace_next_header()) {
    if (ace_header_record.header_type != ACE_HEADER_FILE) continue;
    dec_begin_file();
    Outcome o;
    for (unsigned k = 0, n; extraction_error_code == 0 && (n = next_piece(buffer.data(), k)) != 0; k++)
      o.data.insert(o.data.end(), buffer.begin(), buffer.begin() + n);
    o.crc = dec_data_crc;
    o.error_code = extraction_error_code;
    bool capped = o.data.size() >= output_cap;
    if (capped) {
      o.data.resize(output_cap);
      o.crc = 0;
    }
    entries.push_back(std::move(o));
    if (capped) break;
  }
  ace_rewind();
  return entries;
}

unsigned by_blocks(unsigned char* buffer, unsigned) { return dec_read_block(buffer, DEC_BLOCK_CAPACITY); }

const struct {
  const char* name;
  Reader read;
} readers[] = {
    {"pieces", [](unsigned char* b, unsigned) { return dec_read_into(b, DEC_PIECE_CAPACITY); }},
    {"large pieces", [](unsigned char* b, unsigned) { return dec_read_into(b, 1 << 20); }},
    {"small pieces", [](unsigned char* b, unsigned) { return dec_read_into(b, DEC_BLOCK_CAPACITY); }},
    {"odd pieces", [](unsigned char* b, unsigned k) { return dec_read_into(b, DEC_BLOCK_CAPACITY + k * 997 % 5000); }},
    {"taking turns",
     [](unsigned char* b, unsigned k) { return k % 2 ? dec_read_block(b, DEC_BLOCK_CAPACITY) : dec_read_into(b, 7000); }},
    {"whole entries",
     [](unsigned char* b, unsigned) { return dec_read_into(b, std::min(ace_header_record.original_size, 1u << 20)); }},
};

bytes damaged(const bytes& archive, std::mt19937& rng) {
  bytes d = archive;
  switch (rng() % 3) {
    case 0: d.resize(rng() % d.size()); break;
    case 1: {
      size_t at = rng() % d.size();
      for (size_t i = at; i < d.size() && i < at + 1 + rng() % 64; i++) d[i] = (std::uint8_t)rng();
      break;
    }
    default:
      for (int k = 1 + (int)(rng() % 4); k > 0; k--) d[rng() % d.size()] ^= (std::uint8_t)(1u << (rng() % 8));
  }
  ace_crc32_init();
  qvxtest::fix_header_crcs(d.data(), d.size());
  return d;
}

// Text-like data of repeated words, so that matches reach far back and across entries.
bytes words(std::mt19937& rng, size_t size) {
  static const char* const vocabulary[] = {"driver ", "display ", "quorvix ", "lumetra ", "mode ", "the ", "\n"};
  bytes out;
  while (out.size() < size) {
    const char* w = vocabulary[rng() % 7];
    out.insert(out.end(), w, w + std::strlen(w));
    if (rng() % 5 == 0) out.push_back((std::uint8_t)rng());
  }
  out.resize(size);
  return out;
}

bytes packed_archive(bool solid, const std::vector<size_t>& sizes) {
  std::mt19937 rng(5);
  std::vector<qvxpack::archive_entry> entries;
  for (size_t size : sizes) entries.push_back({"f" + std::to_string(entries.size()), words(rng, size)});
  qvxpack::archive_options options;
  options.solid = solid;
  options.level = 1;
  bytes archive;
  std::string error;
  EXPECT_TRUE(qvxpack::write_archive(entries, options, archive, error)) << error;
  return archive;
}

TEST(DirectDecode, SameOutcomeAsBlockByBlockOnSoundAndDamagedArchives) {
  struct Base {
    const char* name;
    bytes archive;
    int damaged_copies;
  };
  const Base bases[] = {
      {"real method 1", read_file(fixture("Ace.method1.ace")), 60},
      {"real stored, solid", read_file(fixture("Ace.store.ace")), 40},
      {"packed, not solid", packed_archive(false, {3000, 0, 70000, 17, 40000}), 60},
      // Past the dictionary's size: positions wrap at its end.
      {"packed, solid", packed_archive(true, {400000, 700000, 5000}), 3},
  };
  std::mt19937 rng(21);
  int compared = 0;
  for (const Base& base : bases) {
    for (int copy = 0; copy <= base.damaged_copies; copy++) {
      bytes archive = copy == 0 ? base.archive : damaged(base.archive, rng);
      std::vector<Outcome> expected = decode_all(archive, by_blocks);
      if (copy == 0) {
        ASSERT_GE(expected.size(), 3u) << base.name;
      }
      for (const auto& reader : readers) {
        ASSERT_TRUE(decode_all(archive, reader.read) == expected) << base.name << ", copy " << copy << ", " << reader.name;
        compared++;
      }
    }
  }
  EXPECT_EQ(compared, 167 * 6);
}

// A buffer of exactly the entry's size takes the whole entry in one call; nothing is
// written past it, even when the last match of a damaged stream overshoots.
TEST(DirectDecode, WholeEntryIntoABufferOfItsSize) {
  bytes archive = packed_archive(false, {50000, 300, 20});
  Region region(archive);
  ace_open();
  ASSERT_TRUE(ace_find_archive());
  int entries = 0;
  while (ace_next_header()) {
    if (ace_header_record.header_type != ACE_HEADER_FILE) continue;
    dec_begin_file();
    unsigned size = ace_header_record.original_size;
    bytes buffer(size + 64, 0xA5);
    EXPECT_EQ(dec_read_into(buffer.data(), size), size);
    EXPECT_EQ(dec_read_into(buffer.data(), size), 0u);
    EXPECT_EQ(dec_data_crc, ace_header_record.data_crc);
    EXPECT_TRUE(std::all_of(buffer.begin() + size, buffer.end(), [](std::uint8_t b) { return b == 0xA5; }));
    entries++;
  }
  EXPECT_EQ(entries, 3);
}

}  // namespace
