// Reading archives back with the installer's own reader and decompressor, so that what
// the tool lists, tests and extracts is exactly what the installer would see. They keep
// their state in the installer's process-wide variables: one archive at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace qvxpack {

struct entry_info {
  std::string name;            // as stored (up to a NUL), '\' separators
  std::uint16_t flags = 0;
  std::uint32_t packed_size = 0;
  std::uint32_t original_size = 0;
  std::uint32_t dos_time = 0;
  std::uint32_t attributes = 0;
  std::uint32_t data_crc = 0;
  int method = 0;
  int quality = 0;
  int dictionary_code = 0;
};

enum class entry_status {
  not_decoded,       // listing only
  ok,
  crc_mismatch,      // decoded, but the data CRC (or the size) differs
  encrypted,
  unknown_method,
  dictionary_too_large,
};

const char* status_text(entry_status status);

struct archive_summary {
  bool solid = false;
  int volume = 0;
  std::uint32_t creation_time = 0;
  int file_headers = 0;        // file entries, directories included
  int other_headers = 0;       // headers of other types, passed over
  // Bytes of the region behind the last header that could be read: a damaged or
  // truncated header, where the installer's walk would end silently.
  long unread_bytes = 0;
};

// Called per file entry in archive order; `data` is the decoded content when decoding
// was asked for and the entry could be decoded, otherwise null. Return false to stop.
using entry_visitor =
    std::function<bool(const entry_info& info, const std::vector<unsigned char>* data,
                       entry_status status)>;

// The streaming form, which never holds an entry whole: `begin` sees each file entry
// before its data, `block` the decoded data in pieces of at most 2048 bytes (with
// decoding asked for), `end` the outcome; `end` returns false to stop.
struct entry_handler {
  std::function<void(const entry_info& info)> begin;
  std::function<void(const unsigned char* data, std::size_t size)> block;
  std::function<bool(const entry_info& info, entry_status status)> end;
};

bool walk_archive(std::FILE* stream, long offset, long size, bool decode,
                  const entry_handler& handler, archive_summary& summary, std::string& error);

// Walks the archive in bytes [offset, offset + size) of `stream`. With `decode` every
// file entry is decoded in order (a solid archive needs all of them). Returns false
// with a message when no archive header is found or the volume number is not 0.
bool walk_archive(std::FILE* stream, long offset, long size, bool decode,
                  const entry_visitor& visit, archive_summary& summary, std::string& error);

// The same over an archive in memory.
bool walk_archive(const std::vector<unsigned char>& archive, bool decode,
                  const entry_visitor& visit, archive_summary& summary, std::string& error);

}  // namespace qvxpack
