/*
 * Turns a failed write into the words of one error box. OS/2 return codes map to a short cause,
 * and errno values are first folded into a few of those codes. The two report functions then put
 * the action and the quoted path in front and show the box.
 */
#include "install/write_failure.h"

#include <cctype>

#include "core/messages.h"
#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

void write_failure_cause(char* out, size_t size, const char* path, APIRET rc) {
  // A relative path is on the install drive: the installation works with its root current.
  bool absolute = path != nullptr && path[0] != '\0' && path[1] == ':';
  // A relative path names the install drive. If that root is empty too, the full-disk cause names
  // no drive; for example, "d:\x" gives "drive D: is full".
  bool has_drive = absolute || install_drive_root[0] != '\0';
  char drive = (char)toupper((unsigned char)(absolute ? path[0] : install_drive_root[0]));
  switch (rc) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      if (has_drive) snprintf(out, size, "drive %c: is full", drive);
      else snprintf(out, size, "the drive is full");
      break;
    case ERROR_ACCESS_DENIED: snprintf(out, size, "access denied (the file is read-only or in use)"); break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND: snprintf(out, size, "its directory does not exist"); break;
    case ERROR_SHARING_VIOLATION: snprintf(out, size, "the file is in use"); break;
    case ERROR_WRITE_FAULT: snprintf(out, size, "the disk could not be written"); break;
    // Codes without their own wording are shown by number, so the message still carries the cause.
    default: snprintf(out, size, "system error %lu", (unsigned long)rc); break;
  }
}

void write_failure_cause_errno(char* out, size_t size, const char* path, int error_number) {
  APIRET rc;
  switch (error_number) {
    case ENOSPC: rc = ERROR_DISK_FULL; break;
    case EACCES:
    case EPERM:
    case EROFS: rc = ERROR_ACCESS_DENIED; break;
    case ENOENT:
    case ENOTDIR: rc = ERROR_PATH_NOT_FOUND; break;
    // Any errno not listed here, EIO among them, is worded as a write fault.
    default: rc = ERROR_WRITE_FAULT; break;
  }
  write_failure_cause(out, size, path, rc);
}

void report_write_failure(const char* action, const char* full, APIRET rc) {
  char cause[128];
  write_failure_cause(cause, sizeof cause, full, rc);
  // The cause has already been cut to fit its 128-byte buffer.
  write_error_box("%s \"%s\": %s. Installation aborted!", action, full, cause);
}

void report_write_failure_errno(const char* action, const char* full, int error_number) {
  char cause[128];
  write_failure_cause_errno(cause, sizeof cause, full, error_number);
  write_error_box("%s \"%s\": %s. Installation aborted!", action, full, cause);
}
