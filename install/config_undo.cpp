/*
 * Decides from a log section whether its CONFIG.SYS edit took effect and, if so, copies the backup
 * back over CONFIG.SYS. Only the first <CFSaved> record counts, and a <CFDone> counts only when it
 * names that record's CONFIG.SYS path. Without a backup record or backup file nothing is touched
 * and the result is 0.
 */
#include "install/config_undo.h"

#include "platform/os2.h"
#include "platform/crt.h"

// Whether two files hold the same bytes (a file that cannot be read differs).
static bool same_contents(const char* a, const char* b) {
  FILE* first = fopen(a, "rb");
  FILE* second = fopen(b, "rb");
  bool same = first != nullptr && second != nullptr;
  char x[4096], y[4096];
  while (same) {
    size_t got_x = fread(x, 1, sizeof x, first), got_y = fread(y, 1, sizeof y, second);
    same = got_x == got_y && memcmp(x, y, got_x) == 0;
    // A short read ends the loop, so two equal files stop here after their last block is compared;
    // a length difference shows as unequal counts.
    if (got_x < sizeof x) break;
  }
  if (first != nullptr) fclose(first);
  if (second != nullptr) fclose(second);
  return same;
}

unsigned long undo_config_sys_edit(const InstallLogText* log, const LogSection* section, char* config_path,
                                   char* backup_path) {
  config_path[0] = backup_path[0] = '\0';
  bool done = false;
  long position = section->id;
  LogRecord record;
  while (next_log_record(log, section, &position, &record)) {
    if (log_record_is(&record, "<CFSaved>", 2) && backup_path[0] == '\0') {
      snprintf(backup_path, CCHMAXPATH, "%s", record.fields[0]);
      snprintf(config_path, CCHMAXPATH, "%s", record.fields[1]);
    } else if (log_record_is(&record, "<CFDone>", 1) && backup_path[0] != '\0' &&
               strcmp(record.fields[0], config_path) == 0) {
      done = true;
    }
  }
  // CONFIG.SYS is replaced only after its backup is complete: without the backup the
  // edit never took effect.
  FILESTATUS3 status;
  if (backup_path[0] == '\0' || DosQueryPathInfo(backup_path, FIL_STANDARD, &status, sizeof status) != NO_ERROR)
    return NO_ERROR;
  if (done || !same_contents(config_path, backup_path)) {
    APIRET rc = DosCopy(backup_path, config_path, DCPY_EXISTING);
    if (rc != NO_ERROR) return rc;
  }
  // The backup is deleted only when CONFIG.SYS already matches it or was just restored; when the
  // copy fails, the function returns before this and the backup stays.
  remove(backup_path);
  return NO_ERROR;
}
