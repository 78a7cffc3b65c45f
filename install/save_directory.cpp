/*
 * Finds backup names in the boot drive's save directory. The directory is created and logged when
 * it is absent. Numbers then run through the caller's pattern until a name and its temporary-copy
 * name are both free.
 */
#include "install/save_directory.h"

#include "core/messages.h"
#include "core/state.h"
#include "install/install_log.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

static bool name_taken(const char* path) {
  FILESTATUS3 status;
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR;
}

void save_directory(char* out, size_t size) { snprintf(out, size, "%c:\\OS2\\INSTALL\\QVXSAVE", boot_drive_letter[0]); }

static int make_save_directory(const char* directory) {
  // Anything already at that name is used as found and not logged, so a removal never deletes what
  // this run did not create.
  if (name_taken(directory)) return 0;
  APIRET rc = DosCreateDir(directory, nullptr);
  if (rc != NO_ERROR) {
    char cause[128];
    write_failure_cause(cause, sizeof cause, directory, rc);
    write_error_box("The directory \"%s\" could not be created: %s.", directory, cause);
    return 1;
  }
  if (install_log_printf("<NewDir>,%s\r\n", directory) == 0) return 0;
  // The log did not take the <NewDir>, so the directory is removed at once instead of outliving
  // the removal.
  rmdir(directory);
  return 1;
}

int reserve_save_name(const char* pattern, unsigned* number, unsigned end, char* out, size_t size) {
  char directory[CCHMAXPATH], name[CCHMAXPATH], temporary[CCHMAXPATH + sizeof DOSCOPY_TEMP_SUFFIX];
  save_directory(directory, sizeof directory);
  if (make_save_directory(directory) != 0) return 1;
  while (*number < end) {
    snprintf(name, sizeof name, pattern, (*number)++);
    snprintf(out, size, "%s\\%s", directory, name);
    snprintf(temporary, sizeof temporary, "%s%s", out, DOSCOPY_TEMP_SUFFIX);
    if (!name_taken(out) && !name_taken(temporary)) return 0;
  }
  write_error_box("The directory \"%s\" holds no free name for another backup.", directory);
  return 1;
}
