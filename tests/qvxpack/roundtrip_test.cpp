// Archives written by the compressor, read back by the installer's own reader and
// decompressor: every entry must decode to its bytes with a matching data CRC.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/qvxpack/test_data.h"
#include "tools/qvxpack/ace_archive.h"
#include "tools/qvxpack/archive_reader.h"

namespace {

using namespace qvxpack;
using namespace qvxpack_test;

struct decoded {
  entry_info info;
  entry_status status;
  bytes data;
};

// Collects each callback into a vector and returns true so the walk goes on. A null data pointer
// is stored as empty bytes. The walk's result is checked without stopping, so callers still
// compare what was decoded.
std::vector<decoded> decode_all(const bytes& archive, archive_summary& summary) {
  std::vector<decoded> out;
  std::string error;
  bool found = walk_archive(
      archive, true,
      [&](const entry_info& info, const bytes* data, entry_status status) {
        out.push_back({info, status, data ? *data : bytes()});
        return true;
      },
      summary, error);
  EXPECT_TRUE(found) << error;
  return out;
}

// Writes the entries, decodes them again and checks every byte; returns the archive.
bytes round_trip(const std::vector<archive_entry>& entries, bool solid, int level) {
  // Solid mode and level are the only options changed from their defaults.
  archive_options options;
  options.solid = solid;
  options.level = level;
  bytes archive;
  std::string error;
  EXPECT_TRUE(write_archive(entries, options, archive, error)) << error;
  archive_summary summary;
  std::vector<decoded> got = decode_all(archive, summary);
  EXPECT_EQ(summary.solid, solid);
  // Zero unread bytes means the reader consumed the archive to its end.
  EXPECT_EQ(summary.unread_bytes, 0);
  EXPECT_EQ(got.size(), entries.size());
  // Bounded by both sizes so that a count mismatch, already reported above, cannot index past
  // either vector.
  for (std::size_t i = 0; i < got.size() && i < entries.size(); ++i) {
    EXPECT_EQ(got[i].info.name, entries[i].name);
    EXPECT_EQ(got[i].status, entry_status::ok) << entries[i].name;
    EXPECT_TRUE(got[i].data == entries[i].data) << entries[i].name << " differs";
  }
  return archive;
}

bytes file_bytes(const std::string& path) {
  // A path that cannot be opened yields empty bytes, which still round-trip as the empty input.
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bytes repeated(unsigned char value, std::size_t count) { return bytes(count, value); }

bytes concat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct input_case {
  const char* name;
  bytes data;
};

// The inputs cover empty and one- or two-byte data, runs of 257 to 259 bytes after a leading 'x',
// a long zero run, a period-3 pattern, text, binary and random data, and files from the fixture
// directory.
std::vector<input_case> inputs() {
  bytes far = random_bytes(300000, 7);
  return {
      {"empty", {}},
      {"one_byte", {'x'}},
      {"two_bytes", {'x', 'x'}},
      {"run_257", concat({{'x'}, repeated('a', 257)})},
      {"run_258", concat({{'x'}, repeated('a', 258)})},
      {"run_259", concat({{'x'}, repeated('a', 259)})},
      {"run_100k", repeated(0, 100000)},
      {"period_3", [] { bytes b; for (int i = 0; i < 5000; ++i) b.push_back("abc"[i % 3]); return b; }()},
      {"text", text_bytes(200000, 1)},
      {"binary", binary_bytes(150000, 2)},
      {"random", random_bytes(70000, 3)},
      // Over 1 MiB, repeating a block from about 900 KiB back.
      {"long_distance", concat({far, random_bytes(600000, 8), far, text_bytes(200000, 9)})},
      {"exe_fixture", file_bytes(std::string(QVX_FIXTURES_DIR) + "/ace/test.exe")},
      {"jpg_fixture", file_bytes(std::string(QVX_FIXTURES_DIR) + "/ace/test.jpg")},
  };
}

// The parameter is the compression level. Range(1, 6) gives levels 1 to 5, since its end is
// exclusive.
class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, EveryInputDecodesToItsBytes) {
  for (const input_case& c : inputs()) {
    SCOPED_TRACE(c.name);
    // Each input is packed alone, not solid, at the level under test.
    round_trip({{c.name, c.data, 0x5B8B7648, attribute_archive}}, false, GetParam());
  }
}

TEST_P(RoundTrip, SolidArchiveOfManyFilesDecodesInOrder) {
  std::vector<archive_entry> entries;
  // A directory entry with no data comes first, then 40 files inside it. Decoding must keep this
  // order.
  entries.push_back({"DATA", {}, 0x5B8B7648, attribute_directory});
  for (int i = 0; i < 40; ++i) {
    // Kinds cycle every three files and sizes grow with i. Each file has its own seed, so no two
    // repeat.
    bytes data = i % 3 == 0 ? text_bytes(3000 + 997 * i, 100 + i)
               : i % 3 == 1 ? binary_bytes(2000 + 731 * i, 200 + i)
                            : random_bytes(500 + 37 * i, 300 + i);
    entries.push_back({"DATA\\file" + std::to_string(i) + ".bin", data, 0x5B8B7648, attribute_archive});
  }
  round_trip(entries, true, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Levels, RoundTrip, ::testing::Range(1, 6));

// Text must shrink below a third of its size (method 1). Random data cannot shrink, so it is
// stored (method 0) and its packed size equals its 50000 bytes.
TEST(Compressor, CompressesTextAndStoresRandomData) {
  std::vector<entry_result> results;
  bytes archive;
  std::string error;
  bytes text = text_bytes(100000, 5);
  ASSERT_TRUE(write_archive({{"text.txt", text, 0, attribute_archive},
                             {"noise.bin", random_bytes(50000, 6), 0, attribute_archive}},
                            {}, archive, error, &results))
      << error;
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].method, 1);
  EXPECT_LT(results[0].packed_size, text.size() / 3);
  EXPECT_EQ(results[1].method, 0);
  EXPECT_EQ(results[1].packed_size, 50000u);
}

TEST(Compressor, DictionaryCodeCoversTheLongestDistance) {
  // Short-range text needs a small dictionary; a repeat 900 KiB back needs code 10.
  bytes far = random_bytes(100000, 21);
  std::vector<archive_entry> entries = {
      {"near.txt", text_bytes(50000, 20), 0, attribute_archive},
      {"far.bin", concat({far, random_bytes(800000, 22), far}), 0, attribute_archive}};
  // round_trip already checks the bytes. Decoding again exposes each entry's header fields.
  bytes archive = round_trip(entries, false, default_level);
  archive_summary summary;
  std::vector<decoded> got = decode_all(archive, summary);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].info.method, 1);
  // The near file needs at most dictionary code 6. The far file's repeat needs code 10, and its
  // quality equals the level it was packed at.
  EXPECT_LE(got[0].info.dictionary_code, 6);
  EXPECT_EQ(got[1].info.method, 1);
  EXPECT_EQ(got[1].info.dictionary_code, 10);
  EXPECT_EQ(got[1].info.quality, default_level);
}

TEST(Compressor, SolidArchiveRefersToEarlierEntries) {
  bytes noise = random_bytes(200000, 11);
  std::vector<archive_entry> entries = {{"a.bin", noise, 0, attribute_archive},
                                        {"b.bin", noise, 0, attribute_archive}};
  bytes plain = round_trip(entries, false, default_level);
  bytes solid = round_trip(entries, true, default_level);
  // Not solid, each noise copy is stored, so the archive exceeds both copies together. Solid, the
  // second copy refers to the first and the total stays under noise plus 2%.
  EXPECT_GT(plain.size(), 2 * noise.size());
  EXPECT_LT(solid.size(), noise.size() + noise.size() / 50);
}

TEST(Compressor, SolidStoredEntryFeedsTheDictionary) {
  // The first entry cannot shrink and is stored; the second copies it.
  bytes noise = random_bytes(100000, 12);
  std::vector<entry_result> results;
  bytes archive;
  std::string error;
  archive_options options;
  options.solid = true;
  std::vector<archive_entry> entries = {{"a.bin", noise, 0, attribute_archive},
                                        {"b.bin", noise, 0, attribute_archive}};
  ASSERT_TRUE(write_archive(entries, options, archive, error, &results)) << error;
  // The stored first entry (method 0) still feeds the dictionary, so the identical second entry
  // compresses (method 1).
  EXPECT_EQ(results[0].method, 0);
  EXPECT_EQ(results[1].method, 1);
  archive_summary summary;
  for (const decoded& d : decode_all(archive, summary)) {
    EXPECT_EQ(d.status, entry_status::ok);
    EXPECT_TRUE(d.data == noise);
  }
}

}  // namespace

namespace {

// The temporary ofstream is destroyed at the end of the statement, so the file is complete and
// closed before the path is returned.
std::string write_host_file(const std::string& name, const bytes& data) {
  std::string path = ::testing::TempDir() + "qvxpack_host_" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                               std::streamsize(data.size()));
  return path;
}

// Data stays empty. host_path and host_size make the packer read the bytes from the file at the
// size listed here.
archive_entry host_entry(const std::string& name, const std::string& path, std::uint64_t size) {
  archive_entry entry{name, {}, 0, attribute_archive};
  entry.host_path = path;
  entry.host_size = size;
  return entry;
}

// Files read as the packer reaches them (a stored one read twice) give the archive that
// the same bytes in memory give.
TEST(Compressor, HostFilesPackAsTheirBytesInMemory) {
  bytes text = text_bytes(300000, 41), noise = random_bytes(70000, 42);
  std::vector<archive_entry> in_memory = {{"a.txt", text, 0, attribute_archive},
                                          {"n.dat", noise, 0, attribute_archive}};
  std::vector<archive_entry> on_disk = {host_entry("a.txt", write_host_file("a.txt", text), text.size()),
                                        host_entry("n.dat", write_host_file("n.dat", noise), noise.size())};
  // For both modes, the archive from files must equal the archive from memory byte for byte.
  for (bool solid : {false, true}) {
    archive_options options;
    options.solid = solid;
    bytes expected, got;
    std::string error;
    std::vector<entry_result> results;
    ASSERT_TRUE(write_archive(in_memory, options, expected, error)) << error;
    ASSERT_TRUE(write_archive(on_disk, options, got, error, &results)) << error;
    EXPECT_TRUE(got == expected) << (solid ? "solid" : "not solid");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].method, 0);  // the noise is stored, copied from its file again
  }
}

// A file that is not what it was when listed is refused, naming it, whether it shrank,
// grew or went away.
TEST(Compressor, HostFileThatChangedSinceListingIsRefused) {
  // A listed size one larger than the file stands for a file that shrank, and one smaller for a
  // file that grew. A path that does not exist stands for one that went away.
  bytes text = text_bytes(20000, 43);
  std::string path = write_host_file("changed.txt", text);
  struct change {
    const char* what;
    std::string path;
    std::uint64_t listed_size;
    const char* message;
  } changes[] = {
      {"shrank", path, text.size() + 1, "changed while it was packed"},
      {"grew", path, text.size() - 1, "changed while it was packed"},
      {"went away", path + ".gone", 10, "cannot open"},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.what);
    bytes archive;
    std::string error;
    EXPECT_FALSE(write_archive({host_entry("x.txt", c.path, c.listed_size)}, {}, archive, error));
    // The error must name the offending path as well as the kind of change.
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
