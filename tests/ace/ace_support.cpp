/*
 * Provides the test support for the archive reader and decompressor. Region copies a byte vector
 * into a temporary file, points the reader's and decoder's globals at it and at storage it owns,
 * and resets their error state. walk and decode_entry then drive the reader header by header,
 * pulling each file entry through dec_read_block. The builders assemble main and file header
 * blocks by hand. BitWriter and LzWriter write method-1 bit streams, asking dec_build_table which
 * code each symbol receives.
 */
#include "ace_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "ace/ace_reader.h"
#include "ace/dec_state.h"
#include "ace/decompressor.h"
#include "core/state.h"

namespace acetest {

// Reads in 64 KiB chunks until fread returns 0, and throws only when the file cannot be opened.
bytes read_file(const std::string& path) {
  FILE* f = (std::fopen)(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot open " + path);
  bytes data;
  std::uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
  std::fclose(f);
  return data;
}

std::string fixture(const std::string& name) { return std::string(QVX_FIXTURES_DIR) + "/ace/" + name; }

// The three vectors are sized in the initialiser list, before their data() pointers are handed to
// the globals. Those pointers stay valid only while this Region lives.
Region::Region(const bytes& file, long offset, long size)
    : header_(ACE_HEADER_BUFFER_SIZE), scratch_(ACE_SCRATCH_BUFFER_SIZE), bits_(DEC_BIT_BUFFER_WORDS) {
  stream_ = std::tmpfile();
  if (stream_ == nullptr) throw std::runtime_error("tmpfile");
  if (!file.empty()) std::fwrite(file.data(), 1, file.size(), stream_);
  std::rewind(stream_);
  own_executable_stream = stream_;
  // The offset and size are narrowed to int.
  package_archive_offset = (int)offset;
  package_archive_size = (int)size;
  installation_state = INSTALL_RUNNING;
  failure_kind = FAILURE_NONE;
  extraction_error_code = 0;
  ace_reset_state();
  dec_reset_state();
  ace_header_buffer = header_.data();
  ace_scratch_buffer = scratch_.data();
  dec_bit_buffer = bits_.data();
  ace_crc32_init();
  dec_init();
}

// The decoder is released and the global stream cleared before the file is closed.
Region::~Region() {
  dec_release();
  ace_reset_state();
  dec_bit_buffer = nullptr;
  own_executable_stream = nullptr;
  std::fclose(stream_);
}

// If dec_begin_file sets an error, data stays empty and crc_ok stays false. Otherwise blocks are
// pulled until a call returns 0 or an error is set, and each block's size is kept for tests that
// check how output is split.
void decode_entry(Entry& entry) {
  const AceHeaderRecord& h = ace_header_record;
  entry.name = h.name;
  entry.attributes = h.attributes;
  entry.flags = h.header_flags;
  dec_begin_file();
  if (extraction_error_code != 0) return;
  std::uint8_t block[DEC_BLOCK_CAPACITY];
  while (extraction_error_code == 0) {
    unsigned n = dec_read_block(block, DEC_BLOCK_CAPACITY);
    if (n == 0) break;
    entry.block_sizes.push_back(n);
    entry.data.insert(entry.data.end(), block, block + n);
  }
  entry.crc_ok = dec_data_crc == h.data_crc;
}

// Headers that are not file entries are only counted. The walk stops at the first error code, and
// the rewind happens only when an archive was found.
Walk walk() {
  Walk result;
  ace_open();
  result.found = ace_find_archive();
  if (!result.found) return result;
  while (extraction_error_code == 0 && ace_next_header()) {
    if (ace_header_record.header_type != ACE_HEADER_FILE) {
      result.other_headers++;
      continue;
    }
    Entry entry;
    decode_entry(entry);
    result.entries.push_back(std::move(entry));
  }
  ace_rewind();
  return result;
}

// ---- archive builders ----

std::uint32_t crc_of(const bytes& data) {
  // The table is rebuilt on every call. The result is the register as ace_crc32 leaves it,
  // starting from 0xFFFFFFFF with no final inversion here.
  ace_crc32_init();
  return ace_crc32(0xFFFFFFFFu, data.data(), (unsigned)data.size());
}

// Little-endian: 0x1234 becomes the bytes 34 12.
static void put16(bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
static void put32(bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// The header CRC is the low 16 bits of the body's register, and the size counts the body only. The
// data area follows outside both.
bytes block(const bytes& body, const bytes& data) {
  bytes b;
  put16(b, crc_of(body) & 0xFFFF);
  put16(b, (unsigned)body.size());
  b.insert(b.end(), body.begin(), body.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// After the fixed fields comes a comment string with a one-byte length prefix.
bytes main_body(std::uint16_t flags, std::uint8_t volume) {
  bytes b;
  b.push_back(0);
  put16(b, flags);
  for (char c : std::string("**ACE**")) b.push_back((std::uint8_t)c);
  b.push_back(10);
  b.push_back(12);
  b.push_back(1);
  b.push_back(volume);
  put32(b, 0x5B8B7648);
  put16(b, 0);
  put16(b, 0);
  put32(b, 0);
  std::string av = "*UNREGISTERED VERSION*";
  b.push_back((std::uint8_t)av.size());
  b.insert(b.end(), av.begin(), av.end());
  return b;
}

FileSpec stored_file(const std::string& name, const bytes& data) {
  FileSpec f;
  f.name = name;
  f.packed = data;
  f.original_size = (std::uint32_t)data.size();
  f.crc = crc_of(data);
  return f;
}

// Size and CRC come from the original bytes, while the data area is the compressed stream.
FileSpec packed_file(const std::string& name, const bytes& original, const bytes& stream) {
  FileSpec f = stored_file(name, original);
  f.packed = stream;
  f.method = 1;
  return f;
}

// The name goes out with a 16-bit length and no terminator. The packed size is the data area's
// length.
bytes file_body(const FileSpec& f) {
  bytes b;
  b.push_back(1);
  put16(b, f.flags);
  put32(b, (std::uint32_t)f.packed.size());
  put32(b, f.original_size);
  put32(b, 0x5B8B7648);
  put32(b, f.attributes);
  put32(b, f.crc);
  b.push_back(f.method);
  b.push_back(2);
  put16(b, f.parameter);
  put16(b, 0);
  put16(b, (unsigned)f.name.size());
  b.insert(b.end(), f.name.begin(), f.name.end());
  return b;
}

bytes archive(std::uint16_t main_flags, const std::vector<FileSpec>& files) {
  bytes a = block(main_body(main_flags));
  for (const FileSpec& f : files) {
    bytes b = block(file_body(f), f.packed);
    a.insert(a.end(), b.begin(), b.end());
  }
  return a;
}

// ---- method-1 stream writer ----

void BitWriter::put(std::uint32_t value, unsigned count) {
  // Writes the low count bits, MSB first. used_ starts at 32, so the first bit opens a word:
  // put(5, 3) on a fresh writer leaves 0xA0000000 with used_ 3.
  for (unsigned i = count; i-- > 0;) {
    if (used_ == 32) {
      words_.push_back(0);
      used_ = 0;
    }
    if ((value >> i) & 1) words_.back() |= 1u << (31 - used_);
    used_++;
  }
}

bytes BitWriter::finish() {
  bytes out;
  for (std::uint32_t w : words_) put32(out, w);
  // Eight zero words are appended for the reader's look-ahead.
  for (int i = 0; i < 8; i++) put32(out, 0);
  return out;
}

// The code of each symbol as the decoder's table assigns it: the first table entry
// holding the symbol, shifted down to the code's length.
static std::vector<std::uint32_t> codes_for(std::vector<std::uint8_t> lengths, unsigned bits, unsigned n) {
  std::vector<std::uint32_t> table(1u << bits, 0);
  std::vector<std::uint32_t> codes(lengths.size(), 0xFFFFFFFF);
  if (!dec_build_table(bits, n, lengths.data(), table.data())) return codes;
  // Walking down from the top means the lowest index holding a symbol is written last and kept.
  // With bits 11 and a length-1 symbol filling entries 0..1023, its code is e >> 10 = 0.
  for (unsigned e = table.size(); e-- > 0;) {
    unsigned symbol = dec_entry_symbol(table[e]);
    if (symbol < lengths.size() && lengths[symbol] != 0) codes[symbol] = e >> (bits - lengths[symbol]);
  }
  return codes;
}

// Code lengths go out as differences modulo 15 through a pre-code of sixteen 4-bit codes;
// symbol 15 (the zero run) is not used.
void LzWriter::send_lengths(const std::vector<std::uint8_t>& lengths, unsigned n) {
  // Each of the sixteen pre-code symbols gets length 4, so every difference costs 4 bits. lengths
  // needs at least n+1 elements.
  bits_.put(n, 9);
  bits_.put(0, 4);   // offset
  bits_.put(15, 4);  // fifteen length values
  std::vector<std::uint8_t> pre(16, 4);
  for (int s = 0; s <= 15; s++) bits_.put(4, 3);
  std::vector<std::uint32_t> pre_codes = codes_for(pre, DEC_PRECODE_BITS, 15);
  unsigned previous = 0;
  for (unsigned i = 0; i <= n; i++) {
    unsigned v = lengths[i];
    if (v > 14) throw std::runtime_error("length too large for the writer");
    // From a previous 9 to 8: (8 + 15 - 9) % 15 = 14.
    unsigned diff = (v + 15 - previous) % 15;
    bits_.put(pre_codes[diff], 4);
    previous = v;
  }
}

void LzWriter::block_header(const std::vector<std::uint8_t>& main_lengths,
                            const std::vector<std::uint8_t>& length_lengths, unsigned block_size,
                            unsigned main_largest) {
  send_lengths(main_lengths, main_largest);
  send_lengths(length_lengths, 255);
  // Only the low 15 bits are sent, so 0 stands for 65536 symbols.
  bits_.put(block_size, 15);
  main_lengths_ = main_lengths;
  length_lengths_ = length_lengths;
  main_codes_ = codes_for(main_lengths, DEC_TABLE_BITS, main_largest);
  length_codes_ = codes_for(length_lengths, DEC_TABLE_BITS, 255);
}

void LzWriter::flat_block_header(unsigned block_size) {
  block_header(std::vector<std::uint8_t>(283, 9), std::vector<std::uint8_t>(256, 8), block_size);
}

void LzWriter::put_symbol(const std::vector<std::uint32_t>& codes, const std::vector<std::uint8_t>& lengths,
                          unsigned symbol) {
  // Throws for a symbol out of range, of length 0, or one the table builder gave no entry.
  if (symbol >= lengths.size() || lengths[symbol] == 0 || codes[symbol] == 0xFFFFFFFF) throw std::runtime_error("symbol has no code");
  bits_.put(codes[symbol], lengths[symbol]);
}

void LzWriter::literal(unsigned byte) { put_symbol(main_codes_, main_lengths_, byte); }

void LzWriter::new_match(std::uint32_t distance, unsigned length) {
  // The slot is 260 + e, where e is the bit count of d, followed by the e-1 bits below its top
  // bit. For distance 9000, d = 8999 and e = 14, giving symbol 274 with 807 in 13 bits. The length
  // base is 4 there, so length 259 sends 255.
  std::uint32_t d = distance - 1;
  unsigned e = 0;
  if (d <= 1) {
    e = d;
  } else {
    while ((d >> e) > 1) e++;
    e++;  // 2^(e-1) <= d < 2^e
  }
  put_symbol(main_codes_, main_lengths_, 260 + e);
  if (e >= 2) bits_.put(d - (1u << (e - 1)), e - 1);
  unsigned base = d <= 255 ? 2 : d <= 8191 ? 3 : 4;
  if (length < base || length - base > 255) throw std::runtime_error("length out of range for the distance");
  put_symbol(length_codes_, length_lengths_, length - base);
}

void LzWriter::recent_match(unsigned k, unsigned length) {
  // Recent slots 0 and 1 use base 2 and the others base 3, so recent(2, 258) sends length symbol
  // 255.
  unsigned base = k <= 1 ? 2 : 3;
  if (length < base || length - base > 255) throw std::runtime_error("length out of range");
  put_symbol(main_codes_, main_lengths_, 256 + k);
  put_symbol(length_codes_, length_lengths_, length - base);
}

}  // namespace acetest
