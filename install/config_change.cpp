/*
 * Keeps the list of CONFIG.SYS line changes and performs the logged replacement of the file.
 * replace_config_sys runs back_up, log_changes and put_in_place in that order, stops at the first
 * failure, and writes <CFDone> only when all three succeeded, so the log shows how far a killed
 * run got. Each failure is shown once in an error box built from write_failure_cause.
 * keep_first_config_backup stands apart: it makes the lasting CONFIG.QVX copy once and logs it as
 * an installed file.
 */
#include "install/config_change.h"

#include "core/messages.h"
#include "core/state.h"
#include "install/file_sum.h"
#include "install/install_log.h"
#include "install/save_directory.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

void note_config_change(ConfigChanges* changes, int index, int kind, const char* text) {
  if (changes->count == changes->capacity) {
    // Capacity doubles from 16: the 17th change grows the array to 32 entries. Each text is a
    // strdup copy that free_config_changes frees.
    changes->capacity = changes->capacity ? changes->capacity * 2 : 16;
    changes->items = (ConfigChange*)realloc(changes->items, size_t(changes->capacity) * sizeof(ConfigChange));
  }
  changes->items[changes->count++] = ConfigChange{index, kind, strdup(text)};
}

void free_config_changes(ConfigChanges* changes) {
  for (int i = 0; i < changes->count; i++) free(changes->items[i].text);
  free(changes->items);
  *changes = ConfigChanges{nullptr, 0, 0};
}

// The new file is written beside CONFIG.SYS under this fixed name, so that a rerun
// after a kill overwrites what was left.
static void temporary_name(const char* path, char* out, size_t size) {
  snprintf(out, size, "%s", path);
  char* dot = strrchr(out, '.');
  char* slash = strrchr(out, '\\');
  // Only a dot after the last backslash is an extension: C:\CONFIG.SYS becomes C:\CONFIG.$$$,
  // while C:\OS2.DIR\CONFIG becomes C:\OS2.DIR\CONFIG.$$$.
  if (dot != nullptr && (slash == nullptr || dot > slash)) *dot = '\0';
  strncat(out, ".$$$", size - strlen(out) - 1);
}

static int copy_config_sys(const char* path, const char* backup) {
  APIRET rc = DosCopy(path, backup, 0);
  if (rc == NO_ERROR) return 0;
  char cause[128];
  write_failure_cause(cause, sizeof cause, backup, rc);
  write_error_box("The backup \"%s\" of \"%s\" could not be written: %s.", backup, path, cause);
  return 1;
}

static int back_up(const char* path) {
  char backup[CCHMAXPATH];
  unsigned number = 0;
  if (reserve_save_name("CONFIG.%03u", &number, 1000, backup, sizeof backup) != 0) return 1;
  // The <CFSaved> record is written before the copy; a kill in between leaves a record whose
  // backup file does not exist, which the undo treats as an edit that never took effect.
  if (install_log_printf("<CFSaved>,%s,%s\r\n", backup, path) != 0) return 1;
  return copy_config_sys(path, backup);
}

static int log_changes(const char* path, const ConfigChanges* changes) {
  for (int i = 0; i < changes->count; i++) {
    const ConfigChange& c = changes->items[i];
    const char* tag = c.kind == CONFIG_LINE_ADDED ? "<CFAddLine>" : "<CFRemLine>";
    if (install_log_printf("<CFIndex>,%d\r\n%s,%s,%s\r\n", c.index, tag, path, c.text) != 0) return 1;
  }
  return 0;
}

static int put_in_place(const char* path, const ConfigFile* file) {
  char temporary[CCHMAXPATH];
  temporary_name(path, temporary, sizeof temporary);
  char cause[128];
  int error_number = write_config_lines(temporary, file);
  if (error_number != 0) {
    // A partly written temporary file is removed so nothing of it stays beside CONFIG.SYS.
    remove(temporary);
    write_failure_cause_errno(cause, sizeof cause, temporary, error_number);
    write_error_box("The new \"%s\" could not be written: %s. CONFIG.SYS was not changed.", temporary, cause);
    return 1;
  }
  // DCPY_EXISTING lets the copy overwrite the existing CONFIG.SYS; the temporary file is removed
  // whether or not the copy succeeded.
  APIRET rc = DosCopy(temporary, path, DCPY_EXISTING);
  remove(temporary);
  if (rc == NO_ERROR) return 0;
  write_failure_cause(cause, sizeof cause, path, rc);
  write_error_box("\"%s\" could not be replaced: %s. It was not changed.", path, cause);
  return 1;
}

int replace_config_sys(const char* path, const ConfigFile* file, const ConfigChanges* changes) {
  // Without changes nothing is backed up or logged, and the result is 0.
  if (changes->count == 0) return 0;
  if (back_up(path) != 0 || log_changes(path, changes) != 0 || put_in_place(path, file) != 0) return 1;
  return install_log_printf("<CFDone>,%s\r\n", path);
}

void keep_first_config_backup() {
  FILESTATUS3 status;
  if (DosQueryPathInfo(config_sys_backup_path, FIL_STANDARD, &status, sizeof status) == NO_ERROR) return;
  if (DosQueryPathInfo(config_sys_path, FIL_STANDARD, &status, sizeof status) != NO_ERROR) return;
  if (install_log_printf("<FileInst>,%s\r\n", config_sys_backup_path) != 0) return;
  if (copy_config_sys(config_sys_path, config_sys_backup_path) != 0) return;
  // A read-only CONFIG.SYS must not give a backup that the removal cannot delete.
  if (DosQueryPathInfo(config_sys_backup_path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
      (status.attrFile & FILE_READONLY) != 0) {
    status.attrFile &= ~FILE_READONLY;
    DosSetPathInfo(config_sys_backup_path, FIL_STANDARD, &status, sizeof status, 0);
  }
  log_file_sum(config_sys_backup_path);
}
