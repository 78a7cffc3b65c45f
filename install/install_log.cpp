// Writers of install log records. The log exists for an uninstaller, so each record is
// flushed to the file as soon as it is written: a crash or kill of the process keeps
// every record of the work done before it.
#include <cctype>

#include "core/messages.h"
#include "core/state.h"
#include "install/install_log.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

// Whether `length` more bytes fit on the log's drive. A record that does not fit is not
// begun, so that a full disk never leaves a record cut mid-line in the log.
static bool record_fits(size_t length) {
  FSALLOCATE allocation;
  ULONG drive = ULONG(toupper((unsigned char)install_log_path[0]) - 'A' + 1);
  if (DosQueryFSInfo(drive, FSIL_ALLOC, &allocation, sizeof allocation) != NO_ERROR) return true;
  double free_bytes = double(allocation.cUnitAvail) * allocation.cSectorUnit * allocation.cbSector;
  return free_bytes >= double(length);
}

static void log_write_failed(int error_number) {
  install_log_failed_flag = 1;
  char cause[128];
  write_failure_cause_errno(cause, sizeof cause, install_log_path, error_number);
  write_error_box("The install log \"%s\" could not be written: %s. Installation aborted!", install_log_path,
                    cause);
}

int close_install_log() {
  if (install_log_closed_flag || install_log_stream == nullptr) return 0;
  int failed = install_log_printf("<End>\r\n");
  fclose(install_log_stream);
  install_log_stream = nullptr;
  return failed;
}

int install_log_printf(const char* format, ...) {
  if (install_log_stream == nullptr || install_log_failed_flag) return 1;
  va_list args, measure;
  va_start(args, format);
  va_copy(measure, args);
  int length = vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  char* record = length < 0 ? nullptr : (char*)malloc(size_t(length) + 1);
  if (record != nullptr) vsnprintf(record, size_t(length) + 1, format, args);
  va_end(args);
  if (record == nullptr) {
    log_write_failed(ENOMEM);
    return 1;
  }
  int error_number = 0;
  errno = 0;
  if (!record_fits(size_t(length))) error_number = ENOSPC;
  else if (fwrite(record, 1, size_t(length), install_log_stream) != size_t(length) ||
           fflush(install_log_stream) != 0)
    error_number = errno != 0 ? errno : EIO;
  free(record);
  if (error_number == 0) return 0;
  log_write_failed(error_number);
  return 1;
}

int install_log_full_path(const char* tag, const char* name) {
  if (strlen(name) > 1 && name[1] == ':') return install_log_printf("%s,%s\r\n", tag, name);
  size_t root_length = strlen(install_drive_root);
  if (root_length > 0 && install_drive_root[root_length - 1] == '\\')
    return install_log_printf("%s,%s%s\r\n", tag, install_drive_root, name);
  return install_log_printf("%s,%s\\%s\r\n", tag, install_drive_root, name);
}
