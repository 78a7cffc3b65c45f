/*
 * Builds ACE archives in two passes. First every entry's data runs through one LZ parser into a
 * temporary scratch file, and each entry keeps its method 1 stream only if that saves enough,
 * otherwise it is marked stored. Then the exact archive size is summed and announced to the
 * output, followed by the main header and, per entry, a file header and its data, copied from the
 * scratch file or read again from the entry. Each header is a little-endian byte body behind a
 * 16-bit CRC and a 16-bit size.
 */
#include "tools/qvxpack/ace_archive.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ace/ace_reader.h"
#include "tools/qvxpack/block_writer.h"
#include "tools/qvxpack/entry_data.h"
#include "tools/qvxpack/lz_parser.h"

namespace qvxpack {

namespace {

// What a real archiver writes: needs version 1.0 to extract, made by version 2.0.
constexpr std::uint8_t version_needed = 10;
// Host code 1 marks the archive as made on OS/2; the signature is its 7 characters without the
// terminating NUL.
constexpr std::uint8_t version_made = 20;
constexpr std::uint8_t host_os2 = 1;
constexpr char signature[] = "**ACE**";
// Written with a length byte and without its NUL: sizeof minus 1 gives 22 bytes.
constexpr char authenticity_text[] = "*UNREGISTERED VERSION*";

// Little-endian, low byte first: 0x1234 appends 0x34 then 0x12; bits above 16 are dropped.
void put16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

// Two little-endian halves, low half first: 0x11223344 appends 44 33 22 11.
void put32(std::vector<unsigned char>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A header: CRC and size in front of the body, the CRC over the body.
void append_header(std::vector<unsigned char>& out, const std::vector<unsigned char>& body) {
  // Only the low 16 bits of the uncomplemented CRC register are stored, and the size field is 16
  // bits, so a body must stay below 65536 bytes.
  std::uint32_t crc = ace_crc32(0xFFFFFFFFu, body.data(), unsigned(body.size()));
  put16(out, crc & 0xFFFF);
  put16(out, std::uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// Layout: type, flags (solid when asked), signature, the two versions, host, volume, creation
// time, three zeroed fields, then the length-prefixed text.
std::vector<unsigned char> main_header_body(const archive_options& options) {
  std::vector<unsigned char> body;
  body.push_back(ACE_HEADER_MAIN);
  put16(body, ACE_FLAG_AV | (options.solid ? ACE_FLAG_SOLID : 0));
  body.insert(body.end(), signature, signature + 7);
  body.push_back(version_needed);
  body.push_back(version_made);
  body.push_back(host_os2);
  body.push_back(0);  // volume number
  put32(body, options.creation_time);
  put16(body, 0);
  put16(body, 0);
  put32(body, 0);
  body.push_back(sizeof authenticity_text - 1);
  body.insert(body.end(), authenticity_text, authenticity_text + sizeof authenticity_text - 1);
  return body;
}

// An entry once coded: its method 1 stream waits in the scratch file at `offset`.
struct coded_entry {
  // 0 means stored; the level, dictionary and scratch stream count only for 1.
  int method = 0;
  int level = 0;
  std::uint32_t farthest = 0;  // largest match distance
  // Where this entry's stream starts in the scratch file; set for stored entries too, though
  // nothing of theirs is kept there.
  std::uint64_t offset = 0;
  std::uint32_t packed_size = 0;
};

// The body's fixed part is 31 bytes before the name: type 1, flags 2, five 32-bit fields 20,
// method 1, level 1, dictionary 2, a zero 2, name length 2.
std::vector<unsigned char> file_header_body(const archive_entry& entry, std::uint64_t size,
                                            const coded_entry& coded, std::uint32_t crc,
                                            int dictionary_code, bool solid) {
  std::vector<unsigned char> body;
  body.push_back(ACE_HEADER_FILE);
  put16(body, ACE_FLAG_ADDED_SIZE | (solid ? ACE_FLAG_SOLID : 0));
  put32(body, coded.packed_size);
  put32(body, std::uint32_t(size));
  put32(body, entry.dos_time);
  put32(body, entry.attributes);
  put32(body, crc);
  body.push_back(std::uint8_t(coded.method));
  // Stored entries carry level 0 and dictionary code 0.
  body.push_back(std::uint8_t(coded.method == 1 ? coded.level : 0));
  put16(body, coded.method == 1 ? std::uint32_t(dictionary_code) : 0);
  put16(body, 0);
  put16(body, std::uint32_t(entry.name.size()));
  body.insert(body.end(), entry.name.begin(), entry.name.end());
  return body;
}

// The smallest dictionary code whose dictionary (2^(10 + code) bytes) reaches `distance`.
int dictionary_code(std::uint32_t distance) {
  // Distance 1024: bit_width(1023) is 10, code 0 (1 KiB). Distance 1025: bit_width(1024) is 11,
  // code 1 (2 KiB). Distances 0 and 1 give code 0.
  int bits = distance <= 1 ? 0 : int(std::bit_width(distance - 1));
  return std::max(0, bits - 10);
}

// Checks run in order and the first failure alone sets the message; only an entry that passes all
// of them returns true.
bool check_entry(const archive_entry& entry, std::string& error) {
  if (entry.name.empty()) {
    error = "an entry has an empty name";
  } else if (entry.name.size() > max_entry_name) {
    // Only the first 60 bytes of the name go into the message.
    error = "the name " + entry.name.substr(0, 60) + "... is longer than " +
            std::to_string(max_entry_name) + " bytes";
  } else if (entry.name.find('\0') != std::string::npos) {
    error = "the name of an entry contains a NUL byte";
  } else if ((entry.attributes & attribute_directory) && entry_size(entry) != 0) {
    error = "the directory entry " + entry.name + " carries data";
  } else if (entry_size(entry) > 0xFFFFFFFFu) {
    error = entry.name + " is 4 GiB or larger";
  } else {
    return true;
  }
  return false;
}

}  // namespace

std::uint32_t entry_crc(const unsigned char* data, std::size_t size) {
  ace_crc32_init();
  std::uint32_t crc = 0xFFFFFFFFu;
  // Pieces of at most 2^30 bytes, so each length fits the unsigned count that ace_crc32 takes; the
  // register carries over from piece to piece.
  for (std::size_t done = 0; done < size;) {
    unsigned piece = unsigned(std::min<std::size_t>(size - done, 1u << 30));
    crc = ace_crc32(crc, data + done, piece);
    done += piece;
  }
  return crc;
}

std::uint32_t dos_time_from_host(std::time_t when) {
  std::tm local{};
  // date is (year - 1980) << 9 | month << 5 | day, time is hour << 11 | minute << 5 | seconds / 2,
  // so 41 seconds are stored as 20.
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  // Earlier years give month 1, day 1 and time 0.
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  // Later years give 2107-12-31 23:59:58, the largest value: year field 127, seconds field 29.
  if (year > 2107) return std::uint32_t(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  std::uint32_t date = std::uint32_t(year - 1980) << 9 | std::uint32_t(local.tm_mon + 1) << 5 |
                       std::uint32_t(local.tm_mday);
  std::uint32_t time = std::uint32_t(local.tm_hour) << 11 | std::uint32_t(local.tm_min) << 5 |
                       std::uint32_t(local.tm_sec / 2);
  return date << 16 | time;
}

namespace {

using scratch_file = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool scratch_failed(std::string& error) {
  error = std::string("cannot write the temporary file of coded data: ") + std::strerror(errno);
  return false;
}

// Codes every entry into `scratch`, in order, reading the data as the parser reaches them.
bool code_entries(const std::vector<archive_entry>& entries, const archive_options& options,
                  std::uint64_t total, entry_data_stream& data, std::FILE* scratch,
                  std::vector<coded_entry>& coded, std::string& error) {
  // One parser spans all `total` bytes and pulls entry data through the stream only as it needs
  // them, so entries are read in order.
  lz_parser parser(std::size_t(total), options.level,
                   [&data](unsigned char* into, std::size_t count) { data.read(into, count); });
  std::uint64_t start = 0, scratch_end = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint64_t size = entry_size(entries[i]);
    coded_entry& out = coded[i];
    out.offset = scratch_end;
    if (size != 0) {
      method1_writer stream(scratch);
      // Solid: the window begins at byte 0, so matches may reach into earlier entries; otherwise
      // only this entry's range. The result is the largest match distance used.
      out.farthest = parser.parse(options.solid ? 0 : start, start, start + size, stream);
      if (!stream.finish()) return scratch_failed(error);
      if (data.failed()) {
        error = data.error();
        return false;
      }
      // Stored unless method 1 saves at least 1/64: stored data cost the installer
      // nothing to decode. The next entry's stream then takes this one's place.
      if (stream.bytes_written() >= size - size / 64) {
        out.packed_size = std::uint32_t(size);
        // Seeking back to scratch_end lets the next stream overwrite this one; scratch_end does
        // not move.
        if (std::fseek(scratch, long(scratch_end), SEEK_SET) != 0) return scratch_failed(error);
      } else {
        out.method = 1;
        out.level = std::clamp(options.level, 1, 5);
        out.packed_size = std::uint32_t(stream.bytes_written());
        // Only kept streams advance the end, so offsets of method 1 entries stay contiguous.
        scratch_end += out.packed_size;
      }
    }
    // Empty entries advance nothing but still report progress.
    start += size;
    if (options.progress) options.progress(start, total);
  }
  return true;
}

// Copies `size` bytes of the scratch file from `offset` to the output.
bool copy_coded(std::FILE* scratch, std::uint64_t offset, std::uint64_t size,
                const archive_output& output, std::string& error) {
  if (std::fseek(scratch, long(offset), SEEK_SET) != 0) return scratch_failed(error);
  // One 64 KiB buffer serves the whole copy, so memory does not grow with entry size.
  std::vector<unsigned char> piece(64 * 1024);
  while (size > 0) {
    std::size_t take = std::size_t(std::min<std::uint64_t>(size, piece.size()));
    if (std::fread(piece.data(), 1, take, scratch) != take) {
      error = std::string("cannot read the temporary file of coded data: ") + std::strerror(errno);
      return false;
    }
    if (!output.write(piece.data(), take, error)) return false;
    size -= take;
  }
  return true;
}

bool write_headers_and_data(const std::vector<archive_entry>& entries, const archive_options& options,
                            const std::vector<coded_entry>& coded, const entry_data_stream& data,
                            std::FILE* scratch, const archive_output& output, std::string& error,
                            std::vector<entry_result>* results) {
  // The largest distance among method 1 entries only; stored entries' distances do not count.
  std::uint32_t archive_farthest = 0;
  for (const coded_entry& entry : coded)
    if (entry.method == 1) archive_farthest = std::max(archive_farthest, entry.farthest);
  // Each file header is 4 bytes of CRC and size, 31 of fields and the name.
  std::vector<unsigned char> header;
  append_header(header, main_header_body(options));
  std::uint64_t archive_size = header.size();
  for (std::size_t i = 0; i < entries.size(); ++i)
    archive_size += 4 + 31 + entries[i].name.size() + coded[i].packed_size;
  if (!output.begin(archive_size, error) || !output.write(header.data(), header.size(), error))
    return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const archive_entry& entry = entries[i];
    // A solid archive keeps one dictionary for all entries: give them all the same code.
    int code = dictionary_code(options.solid ? archive_farthest : coded[i].farthest);
    // The CRC recorded while the data were read for coding.
    std::uint32_t crc = data.crc(i);
    header.clear();
    append_header(header, file_header_body(entry, entry_size(entry), coded[i], crc, code, options.solid));
    if (!output.write(header.data(), header.size(), error)) return false;
    bool copied = coded[i].method == 1
                      ? copy_coded(scratch, coded[i].offset, coded[i].packed_size, output, error)
                      : copy_entry_data(entry, crc, output.write, error);
    if (!copied) return false;
    // Results follow entry order, one per written entry.
    if (results) results->push_back({coded[i].method, coded[i].packed_size, crc});
  }
  return true;
}

}  // namespace

bool write_archive(const std::vector<archive_entry>& entries, const archive_options& options,
                   const archive_output& output, std::string& error,
                   std::vector<entry_result>* results) {
  std::uint64_t total = 0;
  for (const archive_entry& entry : entries) {
    if (!check_entry(entry, error)) return false;
    total += entry_size(entry);
  }
  // Equal to 0xFFFFFFFF is rejected too.
  if (total >= 0xFFFFFFFFu) {
    error = "the entries hold 4 GiB or more";
    return false;
  }
  // The scratch file is closed by fclose on every return path once `scratch` goes out of scope.
  scratch_file scratch(std::tmpfile(), &std::fclose);
  if (!scratch) return scratch_failed(error);
  entry_data_stream data(entries);
  std::vector<coded_entry> coded(entries.size());
  // The second pass runs only if every entry was coded.
  return code_entries(entries, options, total, data, scratch.get(), coded, error) &&
         write_headers_and_data(entries, options, coded, data, scratch.get(), output, error, results);
}

bool write_archive(const std::vector<archive_entry>& entries, const archive_options& options,
                   std::vector<unsigned char>& archive, std::string& error,
                   std::vector<entry_result>* results) {
  // Emptied first; begin only reserves the announced size and write appends, neither fails.
  archive.clear();
  archive_output memory{
      [&archive](std::uint64_t size, std::string&) {
        archive.reserve(std::size_t(size));
        return true;
      },
      [&archive](const unsigned char* data, std::size_t size, std::string&) {
        archive.insert(archive.end(), data, data + size);
        return true;
      }};
  return write_archive(entries, options, memory, error, results);
}

}  // namespace qvxpack
