// DosCopy of one file. The copy is written beside the target under a fixed name (the
// target's name and "~CPY") and put in place only when complete, so that a failed copy
// (a full disk) keeps the old file, and a copy cut short by a kill leaves a file whose
// name a later run knows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_fileinfo.h"
#include "platform/fault_injection.h"
#include "platform/machine.h"
#include "platform/machine_dir_index.h"
#include "platform/os2/dos_file.h"

namespace {

// Copies the rest of `from` to `to`, charging the drive. NO_ERROR or the failure.
APIRET copy_data(int from, int to, char drive) {
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) return os2::os2_error(errno);
    if (n == 0) return NO_ERROR;
    for (ssize_t done = 0; done < n;) {
      bool full = false;
      long w = os2::write_charged(to, drive, buffer + done, static_cast<unsigned long>(n - done), full);
      if (full) return ERROR_DISK_FULL;
      if (w <= 0) return w < 0 ? os2::os2_error(errno) : ERROR_WRITE_FAULT;
      done += w;
    }
  }
}

// A temporary copy left by an earlier copy that was cut short.
void remove_stale(const std::string& temp, char drive) {
  struct stat st;
  if (::lstat(temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if (::unlink(temp.c_str()) == 0) os2::give_space(drive, static_cast<uint64_t>(st.st_size));
}

void copy_times_and_mode(const struct stat& st, const char* path) {
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, path, times, 0);
  ::chmod(path, st.st_mode & 07777);
}

}  // namespace

APIRET DosCopy(PCSZ source, PCSZ target, ULONG options) {
  os2::ResolvedPath src, dst;
  struct stat from_st, to_st;
  APIRET rc = os2::resolve_file_pair(source, target, src, dst, from_st);
  if (rc != NO_ERROR) return rc;
  bool replace = dst.exists;
  to_st = dst.status;
  if (replace) {
    if (S_ISDIR(to_st.st_mode) || !(options & (DCPY_EXISTING | DCPY_APPEND))) return ERROR_ACCESS_DENIED;
    if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) return ERROR_ACCESS_DENIED;
    if ((rc = os2::may_change(dst)) != NO_ERROR) return rc;
  }

  if (os2::space_operation_fails()) return ERROR_DISK_FULL;
  int in = ::open(src.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return os2::os2_error(errno);
  if (replace && (options & DCPY_APPEND)) {
    int out = ::open(dst.host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    rc = out < 0 ? os2::os2_error(errno) : copy_data(in, out, dst.drive);
    struct stat now;  // a failed append leaves the target as it was
    if (out >= 0 && rc != NO_ERROR && ::fstat(out, &now) == 0 && now.st_size > to_st.st_size &&
        ::ftruncate(out, to_st.st_size) == 0)
      os2::give_space(dst.drive, static_cast<uint64_t>(now.st_size - to_st.st_size));
    if (out >= 0) ::close(out);
    ::close(in);
    return rc;
  }

  std::string temp = dst.host + DOSCOPY_TEMP_SUFFIX;
  remove_stale(temp, dst.drive);
  int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  rc = out < 0 ? os2::os2_error(errno) : copy_data(in, out, dst.drive);
  ::close(in);
  if (out >= 0) ::close(out);
  if (rc == NO_ERROR) {
    copy_times_and_mode(from_st, temp.c_str());
    if (::rename(temp.c_str(), dst.host.c_str()) != 0) rc = os2::os2_error(errno);
    else os2::detail::note_entry_added(dst.host);
  }
  if (rc != NO_ERROR) {
    struct stat st;
    if (out >= 0 && ::stat(temp.c_str(), &st) == 0) os2::give_space(dst.drive, static_cast<uint64_t>(st.st_size));
    if (out >= 0) ::unlink(temp.c_str());
    return rc;
  }
  if (replace) os2::give_space(dst.drive, static_cast<uint64_t>(to_st.st_size));
  return NO_ERROR;
}
