#include "install/save_directory.h"

#include "core/messages.h"
#include "core/state.h"
#include "install/install_log.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

static int make_save_directory(const char* directory) {
  FILESTATUS3 status;
  if (DosQueryPathInfo(directory, FIL_STANDARD, &status, sizeof status) == NO_ERROR) return 0;
  APIRET rc = DosCreateDir(directory, nullptr);
  if (rc == NO_ERROR) return install_log_printf("<NewDir>,%s\r\n", directory);
  char cause[128];
  write_failure_cause(cause, sizeof cause, directory, rc);
  write_error_box("The directory \"%s\" could not be created: %s.", directory, cause);
  return 1;
}

int reserve_save_name(const char* prefix, char* out, size_t size) {
  char directory[32];
  snprintf(directory, sizeof directory, "%c:\\OS2\\INSTALL\\QVXSAVE", boot_drive_letter[0]);
  if (make_save_directory(directory) != 0) return 1;
  for (int number = 0; number < 1000; number++) {
    snprintf(out, size, "%s\\%.8s.%03d", directory, prefix, number);
    FILESTATUS3 status;
    if (DosQueryPathInfo(out, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return 0;
  }
  write_error_box("The directory \"%s\" holds no free name for another backup.", directory);
  return 1;
}
