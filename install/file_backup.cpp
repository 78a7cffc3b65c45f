#include "install/file_backup.h"

#include "core/messages.h"
#include "install/install_log.h"
#include "install/save_directory.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

int save_previous_version(const char* name, const char* full) {
  char backup[CCHMAXPATH];
  // Numbered on through the run, so that the names of thousands of backups are not
  // tried again for each file.
  static unsigned number = 1;
  if (reserve_save_name("%08u.BAK", &number, 100000000u, backup, sizeof backup) != 0) return 1;
  if (install_log_printf("<FileSaved>,%s,%s\r\n", backup, full) != 0) return 1;
  APIRET rc = DosCopy(name, backup, 0);
  if (rc == NO_ERROR) return 0;
  char cause[128];
  write_failure_cause(cause, sizeof cause, backup, rc);
  write_error_box("Could not keep a copy of \"%s\" in \"%s\": %s. Installation aborted!", full, backup, cause);
  return 1;
}
