// Free space of the machine's drives. A drive with a [free_space_mb] override is a disk
// of exactly that much room in this process: the growth of files written through the
// layer is charged against it, so that a full disk is a real condition (writes that do
// not fit fail), not a number that only a query reports.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "platform/machine.h"
#include "platform/machine_state.h"

namespace os2 {
namespace {

detail::Drive* drive_of(char letter) {
  if (letter < 'A' || letter > 'Z') return nullptr;
  auto& d = detail::machine().drives[letter - 'A'];
  return d ? &*d : nullptr;
}

bool has_override(char letter) {
  std::lock_guard<std::mutex> lock(detail::machine_mutex());
  detail::Drive* d = drive_of(letter);
  return d != nullptr && d->free_override.has_value();
}

}  // namespace

std::optional<DriveSpace> drive_space(char letter) {
  std::string root;
  std::optional<uint64_t> override_left;
  {
    std::lock_guard<std::mutex> lock(detail::machine_mutex());
    detail::Drive* d = drive_of(letter);
    if (d == nullptr) return std::nullopt;
    root = d->root;
    if (d->free_override)
      override_left = d->used >= static_cast<int64_t>(*d->free_override) ? 0 : *d->free_override - d->used;
  }
  struct statvfs vfs;
  if (::statvfs(root.c_str(), &vfs) != 0) return std::nullopt;
  DriveSpace space;
  space.free = override_left ? *override_left : static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  space.total = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  return space;
}

std::optional<uint64_t> free_bytes(char letter) {
  auto space = drive_space(letter);
  if (!space) return std::nullopt;
  return space->free;
}

uint64_t take_space(char letter, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(detail::machine_mutex());
  detail::Drive* d = drive_of(letter);
  if (d == nullptr || !d->free_override) return bytes;
  int64_t left = static_cast<int64_t>(*d->free_override) - d->used;
  uint64_t granted = left <= 0 ? 0 : std::min<uint64_t>(bytes, static_cast<uint64_t>(left));
  d->used += static_cast<int64_t>(granted);
  return granted;
}

void give_space(char letter, uint64_t bytes) {
  std::lock_guard<std::mutex> lock(detail::machine_mutex());
  detail::Drive* d = drive_of(letter);
  if (d != nullptr && d->free_override) d->used -= static_cast<int64_t>(bytes);
}

long write_charged(int fd, char letter, const void* data, unsigned long count, bool& disk_full) {
  disk_full = false;
  if (!has_override(letter)) return ::write(fd, data, count);
  // One charged write at a time, so that the size seen and the room taken agree.
  static std::mutex writing;
  std::lock_guard<std::mutex> lock(writing);
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  off_t at = (::fcntl(fd, F_GETFL) & O_APPEND) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  uint64_t pos = at < 0 ? size : static_cast<uint64_t>(at);
  uint64_t growth = pos + count > size ? pos + count - size : 0;
  uint64_t granted = take_space(letter, growth);
  unsigned long fits = count - static_cast<unsigned long>(growth - granted);
  long written = fits == 0 ? 0 : ::write(fd, data, fits);
  uint64_t grown = written > 0 && pos + written > size ? pos + written - size : 0;
  give_space(letter, granted - grown);
  disk_full = fits < count;
  return written;
}

}  // namespace os2
