#include "install/file_backup.h"

#include "core/messages.h"
#include "core/state.h"
#include "install/install_log.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

void backup_directory(char* out, size_t size) { snprintf(out, size, "%c:\\OS2\\INSTALL\\QVXSAVE", boot_drive_letter[0]); }

static bool exists(const char* path) { return access(path, 0) == 0; }

// The first free numbered name. A name whose copy was cut short (its temporary copy is
// still there) stays taken: an earlier section may name it.
static void next_backup_name(const char* dir, char* out, size_t size) {
  static unsigned number = 0;
  char temporary[CCHMAXPATH + sizeof DOSCOPY_TEMP_SUFFIX];
  do {
    number = (number + 1) % 100000000u;
    if (snprintf(out, size, "%s\\%08u.BAK", dir, number) >= (int)size) out[0] = '\0';
    snprintf(temporary, sizeof temporary, "%s%s", out, DOSCOPY_TEMP_SUFFIX);
  } while (exists(out) || exists(temporary));
}

static int report(const char* full, const char* backup, APIRET rc) {
  char cause[128];
  write_failure_cause(cause, sizeof cause, backup, rc);
  write_error_box("Could not keep a copy of \"%s\" in \"%s\": %s. Installation aborted!", full, backup, cause);
  return 1;
}

int save_previous_version(const char* name, const char* full) {
  char dir[CCHMAXPATH], backup[CCHMAXPATH];
  backup_directory(dir, sizeof dir);
  if (!exists(dir)) {
    APIRET rc = DosCreateDir(dir, nullptr);
    if (rc != NO_ERROR) return report(full, dir, rc);
    if (install_log_printf("<NewDir>,%s\r\n", dir) != 0) {
      rmdir(dir);  // a directory the log cannot name would outlive the removal
      return 1;
    }
  }
  next_backup_name(dir, backup, sizeof backup);
  if (install_log_printf("<FileSaved>,%s,%s\r\n", backup, full) != 0) return 1;
  APIRET rc = DosCopy(name, backup, 0);
  return rc == NO_ERROR ? 0 : report(full, backup, rc);
}
