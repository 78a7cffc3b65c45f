// Test support for the archive reader and decompressor: a byte vector presented as the
// own executable stream with a package region inside it, a walk over the region as the
// extraction driver makes it, and builders for archives and method-1 streams.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace acetest {

using bytes = std::vector<std::uint8_t>;

bytes read_file(const std::string& path);
std::string fixture(const std::string& name);  // path of a file in tests/fixtures/ace

// Presents file as the own executable stream and sets the package region; resets the
// reader's, the decompressor's and the installer's error state and allocates the working
// storage. The CRC table and the dictionary are ready when the constructor returns.
class Region {
 public:
  Region(const bytes& file, long offset, long size);
  explicit Region(const bytes& archive) : Region(archive, 0, (long)archive.size()) {}
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

 private:
  FILE* stream_;
  std::vector<std::uint8_t> header_, scratch_;
  std::vector<std::uint32_t> bits_;
};

struct Entry {
  std::string name;
  std::uint32_t attributes = 0;
  std::uint16_t flags = 0;
  bytes data;
  std::vector<unsigned> block_sizes;
  bool crc_ok = false;
};

struct Walk {
  bool found = false;
  std::vector<Entry> entries;  // file entries, decoded
  int other_headers = 0;       // headers of other types passed over
};

// Walks the region of a live Region: find the main header, then every header; each file
// entry is decoded block by block as the driver does.
Walk walk();
// Decodes the current file entry (after ace_next_header) into entry.
void decode_entry(Entry& entry);

// ---- archive builders ----
std::uint32_t crc_of(const bytes& data);  // the archive's CRC-32 register over data
bytes block(const bytes& body, const bytes& data = {});  // prefixes CRC and size
bytes main_body(std::uint16_t flags, std::uint8_t volume = 0);

struct FileSpec {
  std::string name;
  bytes packed;                 // the data area
  std::uint32_t original_size = 0;
  std::uint32_t crc = 0;        // data CRC field
  std::uint8_t method = 0;
  std::uint16_t parameter = 10;
  std::uint16_t flags = 0x0001;
  std::uint32_t attributes = 0x20;
};
FileSpec stored_file(const std::string& name, const bytes& data);
FileSpec packed_file(const std::string& name, const bytes& original, const bytes& stream);
bytes file_body(const FileSpec& file);
bytes archive(std::uint16_t main_flags, const std::vector<FileSpec>& files);

// ---- method-1 stream writer ----
// Bits go MSB first into little-endian 32-bit words.
class BitWriter {
 public:
  void put(std::uint32_t value, unsigned count);
  bytes finish();  // pads and appends spare words the reader may look ahead into

 private:
  std::vector<std::uint32_t> words_;
  unsigned used_ = 32;
};

// Encodes blocks with code lengths of its choice, using the decoder's own table builder to
// learn which code each symbol gets (the fixtures prove that builder against a real
// archiver).
class LzWriter {
 public:
  // Sends a block header; lengths of 283 main and 256 length symbols (0 = no code). The
  // main code sends the lengths of symbols 0..main_largest. Lengths that the decoder
  // cannot build a table from are sent all the same (the symbols then have no code).
  void block_header(const std::vector<std::uint8_t>& main_lengths,
                    const std::vector<std::uint8_t>& length_lengths, unsigned block_size,
                    unsigned main_largest = 282);
  // A block header in which every main symbol has 9 bits and every length symbol 8.
  void flat_block_header(unsigned block_size);
  void literal(unsigned byte);
  void new_match(std::uint32_t distance, unsigned length);  // distance 1 .. 2^22
  void recent_match(unsigned k, unsigned length);
  BitWriter& bits() { return bits_; }
  bytes finish() { return bits_.finish(); }

 private:
  void send_lengths(const std::vector<std::uint8_t>& lengths, unsigned largest);
  void put_symbol(const std::vector<std::uint32_t>& codes, const std::vector<std::uint8_t>& lengths,
                  unsigned symbol);
  BitWriter bits_;
  std::vector<std::uint32_t> main_codes_, length_codes_;
  std::vector<std::uint8_t> main_lengths_, length_lengths_;
};

}  // namespace acetest
