// fopen with OS/2 paths. Streams that write are cookie streams over a host descriptor
// so that their data is charged to the drive (a full disk fails their writes). The
// process's own executable, named as it was started (argv[0]), opens for reading
// wherever it lies: it is the one file outside the machine's drives the layer opens.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/crt_open.h"
#include "platform/fault_injection.h"
#define OS2_CRT_NO_MACROS
#include "platform/crt.h"

namespace {

struct Cookie {
  int fd;
  char drive;
};

ssize_t cookie_read(void* c, char* buffer, size_t size) { return ::read(static_cast<Cookie*>(c)->fd, buffer, size); }

ssize_t cookie_write(void* c, const char* buffer, size_t size) {
  Cookie* cookie = static_cast<Cookie*>(c);
  if (size > 0 && os2::space_operation_fails()) {
    errno = ENOSPC;
    return -1;
  }
  bool full = false;
  long written = os2::write_charged(cookie->fd, cookie->drive, buffer, size, full);
  if (full && written <= 0) {
    errno = ENOSPC;
    return -1;
  }
  return written;  // a short count marks the stream failed; the rest then finds no room
}

int cookie_seek(void* c, off64_t* offset, int whence) {
  off_t at = ::lseek(static_cast<Cookie*>(c)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int cookie_close(void* c) {
  Cookie* cookie = static_cast<Cookie*>(c);
  int rc = ::close(cookie->fd);
  delete cookie;
  return rc;
}

const std::string& own_argv0() {
  static const std::string argv0 = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first;
  }();
  return argv0;
}

}  // namespace

FILE* os2_fopen(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  bool update = std::strchr(mode, '+') != nullptr;
  int flags;
  switch (mode[0]) {
    case 'r': flags = update ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  if (std::strchr(mode, 'x') != nullptr) flags |= O_EXCL;
  if (flags == O_RDONLY && !own_argv0().empty() && own_argv0() == path) return std::fopen("/proc/self/exe", "rb");

  char drive = 0;
  int fd = os2::open_machine_file(path, flags, true, drive);
  if (fd < 0) return nullptr;
  if (flags == O_RDONLY) {
    FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) ::close(fd);
    return f;
  }
  Cookie* cookie = new Cookie{fd, drive};
  cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
  const char* host_mode = mode[0] == 'a' ? (update ? "a+" : "a") : (update ? "r+" : "w");
  FILE* f = ::fopencookie(cookie, host_mode, io);
  if (f == nullptr) cookie_close(cookie);
  return f;
}
