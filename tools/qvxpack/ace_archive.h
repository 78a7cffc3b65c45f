// Writing ACE 1.0 archives: the main header, one file header per entry with its data
// (stored or method 1), solid or not. This is the library API that the tool, the tests
// and the benchmarks share.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace qvxpack {

inline constexpr std::uint32_t attribute_read_only = 0x01;
inline constexpr std::uint32_t attribute_directory = 0x10;
inline constexpr std::uint32_t attribute_archive = 0x20;

// The longest name a header can carry so that the reader still sees all of it: the
// reader keeps 2039 bytes of a header body, 31 of which come before the name.
inline constexpr std::size_t max_entry_name = 2039 - 31;

inline constexpr int default_level = 4;

struct archive_entry {
  std::string name;                 // relative path with '\' separators
  std::vector<unsigned char> data;  // contents; empty for a directory
  std::uint32_t dos_time = 0;       // DOS format: date in the high 16 bits
  std::uint32_t attributes = attribute_archive;  // attribute_directory: a directory entry
  // Or the contents are this host file of this size (`data` stays empty), read only as
  // the packer reaches them.
  std::string host_path = {};
  std::uint64_t host_size = 0;
};

struct archive_options {
  bool solid = false;
  int level = default_level;         // 1 (fastest) .. 5 (smallest)
  std::uint32_t creation_time = 0;   // DOS format
  // Called after each entry with the bytes done and the total.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

// What became of one entry.
struct entry_result {
  int method = 0;                    // 0 stored, 1 LZ77 with Huffman coding
  std::uint32_t packed_size = 0;
  std::uint32_t data_crc = 0;
};

// Where an archive goes once its entries are coded: first its size, then its bytes in
// order. Each returns false with a message when it cannot take them.
struct archive_output {
  std::function<bool(std::uint64_t size, std::string& error)> begin;
  std::function<bool(const unsigned char* data, std::size_t size, std::string& error)> write;
};

// Builds a complete archive. The entries' data are read once as the compressor reaches
// them (and again where an entry is stored); the coded data wait in a temporary file,
// so that memory stays the same at any size. Returns false with a message for an entry
// the format cannot hold (empty or over-long name, NUL in a name, data on a directory,
// 4 GiB), a host file that cannot be read or changes meanwhile, or a failed output.
bool write_archive(const std::vector<archive_entry>& entries, const archive_options& options,
                   const archive_output& output, std::string& error,
                   std::vector<entry_result>* results = nullptr);
// The same, into memory.
bool write_archive(const std::vector<archive_entry>& entries, const archive_options& options,
                   std::vector<unsigned char>& archive, std::string& error,
                   std::vector<entry_result>* results = nullptr);

// The data CRC of an entry: the CRC-32 register over `data`, not complemented.
std::uint32_t entry_crc(const unsigned char* data, std::size_t size);

// DOS date and time (local time) of a host time stamp, clamped to 1980..2107.
std::uint32_t dos_time_from_host(std::time_t when);

}  // namespace qvxpack
