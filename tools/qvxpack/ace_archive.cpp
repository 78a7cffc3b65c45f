#include "tools/qvxpack/ace_archive.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "ace/ace_reader.h"
#include "tools/qvxpack/block_writer.h"
#include "tools/qvxpack/lz_parser.h"

namespace qvxpack {

namespace {

// What a real archiver writes: needs version 1.0 to extract, made by version 2.0.
constexpr std::uint8_t version_needed = 10;
constexpr std::uint8_t version_made = 20;
constexpr std::uint8_t host_os2 = 1;
constexpr char signature[] = "**ACE**";
constexpr char authenticity_text[] = "*UNREGISTERED VERSION*";

void put16(std::vector<unsigned char>& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// A header: CRC and size in front of the body, the CRC over the body.
void append_header(std::vector<unsigned char>& out, const std::vector<unsigned char>& body) {
  std::uint32_t crc = ace_crc32(0xFFFFFFFFu, body.data(), unsigned(body.size()));
  put16(out, crc & 0xFFFF);
  put16(out, std::uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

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

struct coded_entry {
  int method = 0;
  int level = 0;
  std::uint32_t farthest = 0;  // largest match distance
  std::vector<unsigned char> packed;
};

std::vector<unsigned char> file_header_body(const archive_entry& entry, std::size_t size,
                                            const coded_entry& coded, std::uint32_t crc,
                                            int dictionary_code, bool solid) {
  std::vector<unsigned char> body;
  body.push_back(ACE_HEADER_FILE);
  put16(body, ACE_FLAG_ADDED_SIZE | (solid ? ACE_FLAG_SOLID : 0));
  put32(body, std::uint32_t(coded.packed.size()));
  put32(body, std::uint32_t(size));
  put32(body, entry.dos_time);
  put32(body, entry.attributes);
  put32(body, crc);
  body.push_back(std::uint8_t(coded.method));
  body.push_back(std::uint8_t(coded.method == 1 ? coded.level : 0));
  put16(body, coded.method == 1 ? std::uint32_t(dictionary_code) : 0);
  put16(body, 0);
  put16(body, std::uint32_t(entry.name.size()));
  body.insert(body.end(), entry.name.begin(), entry.name.end());
  return body;
}

// The smallest dictionary code whose dictionary (2^(10 + code) bytes) reaches `distance`.
int dictionary_code(std::uint32_t distance) {
  int bits = distance <= 1 ? 0 : int(std::bit_width(distance - 1));
  return std::max(0, bits - 10);
}

bool check_entry(const archive_entry& entry, std::string& error) {
  if (entry.name.empty()) {
    error = "an entry has an empty name";
  } else if (entry.name.size() > max_entry_name) {
    error = "the name " + entry.name.substr(0, 60) + "... is longer than " +
            std::to_string(max_entry_name) + " bytes";
  } else if (entry.name.find('\0') != std::string::npos) {
    error = "the name of an entry contains a NUL byte";
  } else if ((entry.attributes & attribute_directory) && !entry.data.empty()) {
    error = "the directory entry " + entry.name + " carries data";
  } else if (entry.data.size() > 0xFFFFFFFFu) {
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
  for (std::size_t done = 0; done < size;) {
    unsigned piece = unsigned(std::min<std::size_t>(size - done, 1u << 30));
    crc = ace_crc32(crc, data + done, piece);
    done += piece;
  }
  return crc;
}

std::uint32_t dos_time_from_host(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  if (year > 2107) return std::uint32_t(127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  std::uint32_t date = std::uint32_t(year - 1980) << 9 | std::uint32_t(local.tm_mon + 1) << 5 |
                       std::uint32_t(local.tm_mday);
  std::uint32_t time = std::uint32_t(local.tm_hour) << 11 | std::uint32_t(local.tm_min) << 5 |
                       std::uint32_t(local.tm_sec / 2);
  return date << 16 | time;
}

namespace {

// Packs `entries`; with `owned` (the same entries, owned by the caller) each entry's data
// is released as soon as it is copied into the parser's buffer.
bool pack(const std::vector<archive_entry>& entries, std::vector<archive_entry>* owned,
          const archive_options& options, std::vector<unsigned char>& archive, std::string& error,
          std::vector<entry_result>* results) {
  std::uint64_t total = 0;
  for (const archive_entry& entry : entries) {
    if (!check_entry(entry, error)) return false;
    total += entry.data.size();
  }
  if (total >= 0xFFFFFFFFu) {
    error = "the entries hold 4 GiB or more";
    return false;
  }
  ace_crc32_init();

  // All file data back to back: a solid archive's entries refer to the ones before.
  std::vector<unsigned char> all;
  all.reserve(std::size_t(total));
  std::vector<std::size_t> starts, sizes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    starts.push_back(all.size());
    sizes.push_back(entries[i].data.size());
    all.insert(all.end(), entries[i].data.begin(), entries[i].data.end());
    if (owned) std::vector<unsigned char>().swap((*owned)[i].data);
  }

  lz_parser parser(all.data(), all.size(), options.level);
  std::vector<coded_entry> coded(entries.size());
  std::vector<lz_token> tokens;
  std::uint32_t archive_farthest = 0;
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::size_t start = starts[i], size = sizes[i];
    coded_entry& out = coded[i];
    if (size != 0) {
      tokens.clear();
      out.farthest = parser.parse(options.solid ? 0 : start, start, start + size, tokens);
      write_method1_stream(tokens, out.packed);
      out.method = 1;
      out.level = std::clamp(options.level, 1, 5);
      // Stored unless method 1 saves at least 1/64: stored data cost the installer
      // nothing to decode.
      if (out.packed.size() >= size - size / 64) {
        out.method = 0;
        out.packed.assign(all.begin() + std::ptrdiff_t(start),
                          all.begin() + std::ptrdiff_t(start + size));
      } else {
        archive_farthest = std::max(archive_farthest, out.farthest);
      }
    }
    done += size;
    if (options.progress) options.progress(done, total);
  }

  // The archive's exact size, so that it is never held twice while it grows: each file
  // header is 4 bytes of CRC and size, 31 of fields and the name.
  std::vector<unsigned char> main_header = main_header_body(options);
  std::size_t archive_size = 4 + main_header.size();
  for (std::size_t i = 0; i < entries.size(); ++i)
    archive_size += 4 + 31 + entries[i].name.size() + coded[i].packed.size();
  archive.clear();
  archive.reserve(archive_size);
  append_header(archive, main_header);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const archive_entry& entry = entries[i];
    // A solid archive keeps one dictionary for all entries: give them all the same code.
    int code = dictionary_code(options.solid ? archive_farthest : coded[i].farthest);
    std::uint32_t crc = entry_crc(all.data() + starts[i], sizes[i]);
    append_header(archive, file_header_body(entry, sizes[i], coded[i], crc, code, options.solid));
    archive.insert(archive.end(), coded[i].packed.begin(), coded[i].packed.end());
    if (results) results->push_back({coded[i].method, std::uint32_t(coded[i].packed.size()), crc});
  }
  return true;
}

}  // namespace

bool write_archive(const std::vector<archive_entry>& entries, const archive_options& options,
                   std::vector<unsigned char>& archive, std::string& error,
                   std::vector<entry_result>* results) {
  return pack(entries, nullptr, options, archive, error, results);
}

bool write_archive(std::vector<archive_entry>&& entries, const archive_options& options,
                   std::vector<unsigned char>& archive, std::string& error,
                   std::vector<entry_result>* results) {
  return pack(entries, &entries, options, archive, error, results);
}

}  // namespace qvxpack
