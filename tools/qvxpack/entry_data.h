// The data of archive entries, held in memory or read from host files as the packer
// reaches them: once in order for the parser (with each entry's CRC), and again for an
// entry that is stored.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/qvxpack/ace_archive.h"

namespace qvxpack {

// The size of an entry's data.
std::uint64_t entry_size(const archive_entry& entry);

// Every entry's data back to back, read in order.
class entry_data_stream {
 public:
  explicit entry_data_stream(const std::vector<archive_entry>& entries);
  // Fills `into` with the next `count` bytes. After a failure (a file that cannot be read
  // or changed size since it was listed) it fills zeros and keeps the first message.
  void read(unsigned char* into, std::size_t count);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // The data CRC of an entry whose bytes were all read.
  std::uint32_t crc(std::size_t entry) const { return crcs_[entry]; }

 private:
  bool open_current();

  const std::vector<archive_entry>& entries_;
  std::vector<std::uint32_t> crcs_;
  std::size_t current_ = 0;   // the entry being read; entries_.size() after the last
  std::uint64_t done_ = 0;    // bytes of it read
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
  std::string error_;
};

// Hands an entry's data to `write` in pieces, reading a host file again; false with a
// message when it cannot be read or no longer has the size and CRC it had when packed.
bool copy_entry_data(const archive_entry& entry, std::uint32_t crc,
                     const std::function<bool(const unsigned char*, std::size_t, std::string&)>& write,
                     std::string& error);

}  // namespace qvxpack
