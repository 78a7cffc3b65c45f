// DOS dates and times, attributes and error codes of the file calls.
#include "platform/dos_fileinfo.h"

#include <cerrno>

namespace os2 {

// DOS stamps span 1980 to 2107. Earlier or unconvertible times become 1 January 1980 00:00:00, and
// later ones become 31 December 2107 23:59:58, the latest value the fields hold.
void dos_stamp(time_t t, FDATE& date, FTIME& time) {
  struct tm tm {};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) {
    tm = {};
    tm.tm_year = 80;
    tm.tm_mday = 1;
  } else if (tm.tm_year > 80 + 127) {
    tm = {};
    tm.tm_year = 80 + 127;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    tm.tm_hour = 23;
    tm.tm_min = 59;
    tm.tm_sec = 58;
  }
  date.day = static_cast<USHORT>(tm.tm_mday);
  date.month = static_cast<USHORT>(tm.tm_mon + 1);
  date.year = static_cast<USHORT>(tm.tm_year - 80);
  // Time is kept in two-second steps: 59 seconds gives twosecs 29, so odd seconds round down.
  time.twosecs = static_cast<USHORT>(tm.tm_sec / 2);
  time.minutes = static_cast<USHORT>(tm.tm_min);
  time.hours = static_cast<USHORT>(tm.tm_hour);
}

bool host_time(FDATE date, FTIME time, time_t& t) {
  // These range checks keep mktime from normalizing out-of-range fields into another time; twosecs
  // 29 is 58 seconds.
  if (date.day < 1 || date.month < 1 || date.month > 12 || time.twosecs > 29 || time.minutes > 59 ||
      time.hours > 23)
    return false;
  struct tm tm {};
  tm.tm_mday = date.day;
  tm.tm_mon = date.month - 1;
  tm.tm_year = date.year + 80;
  tm.tm_sec = time.twosecs * 2;
  tm.tm_min = time.minutes;
  tm.tm_hour = time.hours;
  // -1 lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  t = mktime(&tm);
  return t != static_cast<time_t>(-1) && tm.tm_mday == date.day;  // 31 February is no date
}

ULONG file_attributes(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return FILE_DIRECTORY;
  // Any write bit, for owner, group or others, makes the file normal; directories report only
  // FILE_DIRECTORY.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? FILE_NORMAL : FILE_READONLY;
}

void file_status(const struct stat& st, FILESTATUS3& status) {
  status = FILESTATUS3{};
  dos_stamp(st.st_mtime, status.fdateLastWrite, status.ftimeLastWrite);
  dos_stamp(st.st_atime, status.fdateLastAccess, status.ftimeLastAccess);
  // Creation takes the host's last write time, since no creation time is read.
  status.fdateCreation = status.fdateLastWrite;
  status.ftimeCreation = status.ftimeLastWrite;
  // Directories keep size and allocation at 0.
  if (!S_ISDIR(st.st_mode)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    status.cbFile = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(size);
    // For example, 5000 bytes gives 8192 and 0 bytes gives 0; both results are clamped like
    // cbFile.
    uint64_t alloc = (size + 4095) / 4096 * 4096;  // the clusters DosQueryFSInfo reports
    status.cbFileAlloc = alloc > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(alloc);
  }
  status.attrFile = file_attributes(st);
}

APIRET os2_error(int error, bool parent_exists) {
  switch (error) {
    case 0: return NO_ERROR;
    // ENOENT becomes path-not-found when the parent is missing.
    case ENOENT: return parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EIO: return ERROR_WRITE_FAULT;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_ACCESS_DENIED;  // EACCES, EPERM, EEXIST, ENOTEMPTY, EROFS, ...
  }
}

// Several OS/2 codes fold into one errno, so the two mappings do not round-trip: ERROR_NOT_READY
// becomes ENOENT, which os2_error maps back to a not-found code.
int crt_errno(APIRET rc) {
  switch (rc) {
    case NO_ERROR: return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY: return ENOENT;
    case ERROR_INVALID_NAME: return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY: return ENOMEM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    default: return EACCES;
  }
}

APIRET resolve_file_pair(const char* source, const char* target, ResolvedPath& src, ResolvedPath& dst,
                         struct stat& from_st) {
  APIRET rc = resolve_path(source, src);
  // The target is resolved only when the source resolved, so a source error is the one reported.
  if (rc == NO_ERROR) rc = resolve_path(target, dst);
  if (rc != NO_ERROR) return rc;
  // A missing source is reported before a missing target parent.
  if (!src.exists) return src.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  from_st = src.status;
  if (S_ISDIR(from_st.st_mode)) return ERROR_ACCESS_DENIED;  // trees are not copied or moved
  // The target itself need not exist, only its parent.
  return dst.parent_exists ? NO_ERROR : ERROR_PATH_NOT_FOUND;
}

APIRET may_change(const ResolvedPath& path) {
  // A missing file can be created, so nothing refuses it.
  if (!path.exists) return NO_ERROR;
  const struct stat& st = path.status;
  // Directories skip the read-only test, but any path that module_holds_file reports is still
  // refused.
  if (!S_ISDIR(st.st_mode) && file_attributes(st) == FILE_READONLY) return ERROR_ACCESS_DENIED;
  if (module_holds_file(path.os2)) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}

}  // namespace os2
