// Low-level C runtime files: open, read, write, close. Handles are host descriptors;
// the layer remembers the drive of each so that writes are charged to it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <map>
#include <mutex>

#include "platform/crt_open.h"
#include "platform/dos_fileinfo.h"
#include "platform/fault_injection.h"
#include "platform/machine_dir_index.h"
#define OS2_CRT_NO_MACROS
#include "platform/crt.h"

// The flag values of the OS/2 C runtime that the product passes are the host's.
static_assert(O_WRONLY == 0x0001 && O_RDWR == 0x0002 && O_CREAT == 0x0040 && O_TRUNC == 0x0200 &&
              O_EXCL == 0x0080 && O_APPEND == 0x0400);

namespace {

// Guards handle_drives; os2_open, os2_close and each os2_write lookup take it only briefly.
std::mutex handles_mutex;
// Maps each host descriptor opened by os2_open to its drive letter; a descriptor not listed here
// counts as drive 0.
std::map<int, char> handle_drives;

// A result of 0 means os2_open did not open the handle (standard input or output, for example), so
// os2_write hands it straight to the host.
char drive_of(int handle) {
  std::lock_guard<std::mutex> lock(handles_mutex);
  auto it = handle_drives.find(handle);
  return it == handle_drives.end() ? 0 : it->second;
}

}  // namespace

namespace os2 {

int open_machine_file(const char* name, int flags, bool writable, char& drive) {
  ResolvedPath path;
  APIRET rc = resolve_path(name, path);
  if (rc != NO_ERROR) {
    errno = crt_errno(rc);
    return -1;
  }
  drive = path.drive;
  // O_TRUNC counts as writing even with O_RDONLY, because it discards data, so such an open must
  // also pass the read-only and module checks.
  bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC);
  const struct stat& st = path.status;
  bool exists = path.exists;
  if (exists) {
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
      errno = EEXIST;
      return -1;
    }
    if (writing && (S_ISDIR(st.st_mode) || may_change(path) != NO_ERROR)) {
      errno = EACCES;
      return -1;
    }
  } else if (!(flags & O_CREAT) || !path.parent_exists) {
    errno = ENOENT;
    return -1;
  } else if (space_operation_fails()) {
    errno = ENOSPC;
    return -1;
  }
  // Only the listed flags reach the host, and O_NOFOLLOW refuses a symbolic link as the last
  // component.
  int host_flags = (flags & (O_ACCMODE | O_CREAT | O_TRUNC | O_EXCL | O_APPEND)) | O_CLOEXEC | O_NOFOLLOW;
  // The mode matters only when the file is created; 0444 gives a file that file_attributes reports
  // as read-only.
  int fd = ::open(path.host.c_str(), host_flags, writable ? 0666 : 0444);
  if (fd < 0) return -1;
  if (!exists) detail::note_entry_added(path.host);
  // Truncating a regular file gives its old size back to the drive: truncating a 5000-byte file
  // returns 5000 bytes.
  if (exists && (flags & O_TRUNC) && S_ISREG(st.st_mode)) give_space(drive, static_cast<uint64_t>(st.st_size));
  return fd;
}

}  // namespace os2

int os2_open(const char* path, int flags, ...) {
  // Without O_CREAT no mode argument is read, and this default only makes writable true, which
  // matters only when a file is created.
  int mode = S_IREAD | S_IWRITE;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, int);
    va_end(args);
  }
  char drive = 0;
  int fd = os2::open_machine_file(path, flags, (mode & S_IWRITE) != 0, drive);
  if (fd >= 0) {
    std::lock_guard<std::mutex> lock(handles_mutex);
    handle_drives[fd] = drive;
  }
  return fd;
}

int os2_write(int handle, const void* buffer, unsigned count) {
  char drive = drive_of(handle);
  if (drive == 0) return static_cast<int>(::write(handle, buffer, count));
  if (count > 0 && os2::space_operation_fails()) {
    errno = ENOSPC;
    return -1;
  }
  bool full = false;
  // When full is set, the call fails with ENOSPC whatever count write_charged returned.
  long written = os2::write_charged(handle, drive, buffer, count, full);
  if (full) {
    errno = ENOSPC;
    return -1;
  }
  return static_cast<int>(written);
}

int os2_read(int handle, void* buffer, unsigned count) { return static_cast<int>(::read(handle, buffer, count)); }

int os2_close(int handle) {
  {
    // The entry is erased before the close so that another thread's open reusing the number right
    // afterwards cannot lose its new entry.
    std::lock_guard<std::mutex> lock(handles_mutex);
    handle_drives.erase(handle);
  }
  return ::close(handle);
}
