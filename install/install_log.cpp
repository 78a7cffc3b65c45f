// Writers of install log records. The log exists for an uninstaller, so each record is
// flushed to the file as soon as it is written: a crash or kill of the process keeps
// every record of the work done before it.
#include "core/state.h"
#include "install/install_log.h"
#include "platform/crt.h"

void install_log_printf(const char* format, ...) {
  if (install_log_stream == nullptr) return;
  va_list args;
  va_start(args, format);
  vfprintf(install_log_stream, format, args);
  va_end(args);
  fflush(install_log_stream);
}

void install_log_full_path(const char* tag, const char* name) {
  if (strlen(name) > 1 && name[1] == ':') {
    install_log_printf("%s,%s\r\n", tag, name);
  } else {
    size_t root_length = strlen(install_drive_root);
    if (root_length > 0 && install_drive_root[root_length - 1] == '\\')
      install_log_printf("%s,%s%s\r\n", tag, install_drive_root, name);
    else
      install_log_printf("%s,%s\\%s\r\n", tag, install_drive_root, name);
  }
}
