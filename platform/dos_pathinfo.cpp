// DosQueryPathInfo and DosSetPathInfo: FILESTATUS3 over host stat, utimensat and the
// write bits (hidden, system and archived are not kept; setting them has no effect).
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_fileinfo.h"
#include "platform/machine.h"
#include "platform/os2/dos_file.h"

namespace {

APIRET existing(PCSZ name, os2::ResolvedPath& path, struct stat& st) {
  APIRET rc = os2::resolve_path(name, path);
  if (rc != NO_ERROR) return rc;
  if (!path.exists) return path.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  st = path.status;
  return NO_ERROR;
}

// A date and time pair as a timespec for utimensat: zeros leave the stamp as it is.
bool stamp(FDATE date, FTIME time, struct timespec& ts) {
  USHORT d, t;
  std::memcpy(&d, &date, sizeof d);
  std::memcpy(&t, &time, sizeof t);
  if (d == 0 && t == 0) {
    ts = {0, UTIME_OMIT};
    return true;
  }
  time_t host;
  if (!os2::host_time(date, time, host)) return false;
  ts = {host, 0};
  return true;
}

}  // namespace

APIRET DosQueryPathInfo(PCSZ name, ULONG level, PVOID buffer, ULONG size) {
  if (level != FIL_STANDARD && level != FIL_QUERYFULLNAME) return ERROR_INVALID_LEVEL;
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  os2::ResolvedPath path;
  if (level == FIL_QUERYFULLNAME) {
    APIRET rc = os2::resolve_path(name, path, os2::RESOLVE_WILDCARDS);
    if (rc != NO_ERROR) return rc;
    if (size < path.os2.size() + 1) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(buffer, path.os2.c_str(), path.os2.size() + 1);
    return NO_ERROR;
  }
  if (size < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  struct stat st;
  APIRET rc = existing(name, path, st);
  if (rc != NO_ERROR) return rc;
  os2::file_status(st, *static_cast<FILESTATUS3*>(buffer));
  return NO_ERROR;
}

APIRET DosSetPathInfo(PCSZ name, ULONG level, PVOID buffer, ULONG size, ULONG options) {
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (buffer == nullptr || size < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
  if (options & ~static_cast<ULONG>(DSPI_WRTTHRU)) return ERROR_INVALID_PARAMETER;
  const FILESTATUS3& status = *static_cast<const FILESTATUS3*>(buffer);
  os2::ResolvedPath path;
  struct stat st;
  APIRET rc = existing(name, path, st);
  if (rc != NO_ERROR) return rc;
  if (path.is_root) return ERROR_ACCESS_DENIED;
  // Linux keeps no creation time that could be set: only the last access and the last
  // write are stored, and the creation reads back as the last write.
  struct timespec times[2];
  if (!stamp(status.fdateLastAccess, status.ftimeLastAccess, times[0]) ||
      !stamp(status.fdateLastWrite, status.ftimeLastWrite, times[1]))
    return ERROR_INVALID_PARAMETER;
  if (::utimensat(AT_FDCWD, path.host.c_str(), times, 0) != 0) return os2::os2_error(errno);
  if (!S_ISDIR(st.st_mode)) {
    const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
    mode_t mode = st.st_mode & 07777;
    if (status.attrFile & FILE_READONLY)
      mode &= ~writable;
    else if (!(mode & writable))
      mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(path.host.c_str(), mode) != 0) return os2::os2_error(errno);
  }
  return NO_ERROR;
}
