/*
 * Supplies entry data to the packer twice. entry_data_stream hands out every entry's bytes back to
 * back, copying in-memory data or reading each host file in turn, and keeps a running CRC per
 * entry. copy_entry_data later reads one host file again in pieces and compares its CRC with the
 * one the stream produced. Both check that a host file still has the size recorded in the entry.
 */
#include "tools/qvxpack/entry_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ace/ace_reader.h"

namespace qvxpack {

namespace {

constexpr std::size_t piece_size = 64 * 1024;

std::string changed(const archive_entry& entry) {
  return entry.host_path + " changed while it was packed";
}

// Reads exactly `count` bytes of a host file, and with `last` checks that no more follow.
bool read_host(std::FILE* file, const archive_entry& entry, unsigned char* into, std::size_t count,
               bool last, std::string& error) {
  std::size_t got = std::fread(into, 1, count, file);
  if (std::ferror(file)) {
    error = "cannot read " + entry.host_path + ": " + std::strerror(errno);
    return false;
  }
  // A short read without a stream error means the file shrank; on the final piece one more byte
  // means it grew, e.g. 100 bytes listed but 101 on disk.
  if (got != count || (last && std::fgetc(file) != EOF)) {
    error = changed(entry);
    return false;
  }
  return true;
}

std::unique_ptr<std::FILE, int (*)(std::FILE*)> open_host(const archive_entry& entry, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(entry.host_path.c_str(), "rb"), &std::fclose);
  if (!file) error = "cannot open " + entry.host_path + ": " + std::strerror(errno);
  return file;
}

}  // namespace

std::uint64_t entry_size(const archive_entry& entry) {
  return entry.host_path.empty() ? entry.data.size() : entry.host_size;
}

entry_data_stream::entry_data_stream(const std::vector<archive_entry>& entries)
    : entries_(entries), crcs_(entries.size(), 0xFFFFFFFFu) {
  ace_crc32_init();
  open_current();
}

// Moves on from the current entry to the first with data, opening its host file.
bool entry_data_stream::open_current() {
  while (current_ < entries_.size() && entry_size(entries_[current_]) == 0) ++current_;
  // Zero-size entries are skipped, so their CRC stays at the 0xFFFFFFFF start value; the previous
  // host file is closed before the next is opened.
  done_ = 0;
  file_.reset();
  if (current_ == entries_.size() || entries_[current_].host_path.empty()) return true;
  file_ = open_host(entries_[current_], error_);
  return file_ != nullptr;
}

void entry_data_stream::read(unsigned char* into, std::size_t count) {
  while (count > 0 && !failed()) {
    if (current_ == entries_.size()) {
      error_ = "the entries hold fewer bytes than their sizes";
      break;
    }
    const archive_entry& entry = entries_[current_];
    // Takes only what is left of this entry: size 100, done_ 60 and count 64 give take 40 and last
    // true, and the other 24 bytes come from the next entry.
    std::size_t take = std::size_t(std::min<std::uint64_t>(count, entry_size(entry) - done_));
    bool last = done_ + take == entry_size(entry);
    if (entry.host_path.empty()) {
      std::memcpy(into, entry.data.data() + done_, take);
    } else if (!read_host(file_.get(), entry, into, take, last, error_)) {
      break;
    }
    for (std::size_t part = 0; part < take;) {
      // ace_crc32 takes an unsigned length, so the CRC runs in steps of at most 2^30 bytes.
      unsigned n = unsigned(std::min<std::size_t>(take - part, std::size_t(1) << 30));
      crcs_[current_] = ace_crc32(crcs_[current_], into + part, n);
      part += n;
    }
    into += take;
    count -= take;
    done_ += take;
    if (last) {
      ++current_;
      if (!open_current()) break;
    }
  }
  // Whatever the loop did not fill, after a failure or past the last entry, becomes zeros.
  std::memset(into, 0, count);
}

bool copy_entry_data(const archive_entry& entry, std::uint32_t crc,
                     const std::function<bool(const unsigned char*, std::size_t, std::string&)>& write,
                     std::string& error) {
  if (entry.host_path.empty()) return write(entry.data.data(), entry.data.size(), error);
  auto file = open_host(entry, error);
  if (!file) return false;
  std::vector<unsigned char> piece(piece_size);
  std::uint32_t again = 0xFFFFFFFFu;
  for (std::uint64_t left = entry.host_size; left > 0;) {
    std::size_t take = std::size_t(std::min<std::uint64_t>(left, piece.size()));
    left -= take;
    if (!read_host(file.get(), entry, piece.data(), take, left == 0, error)) return false;
    again = ace_crc32(again, piece.data(), unsigned(take));
    if (!write(piece.data(), take, error)) return false;
  }
  // Equal size but different bytes shows up only here, after every piece was already handed to
  // write.
  if (again != crc) {
    error = changed(entry);
    return false;
  }
  return true;
}

}  // namespace qvxpack
