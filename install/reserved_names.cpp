/*
 * Checks an entry's name before it is written. Names with control characters are refused first.
 * Otherwise the name is resolved to a full path and compared, without regard to case, with the
 * installer's own files and with everything inside the save directory.
 */
#include "install/reserved_names.h"

#include "core/messages.h"
#include "core/state.h"
#include "install/save_directory.h"
#include "install/text_case.h"
#include "platform/os2.h"
#include "platform/crt.h"

static bool has_control_character(const char* name) {
  for (const unsigned char* p = (const unsigned char*)name; *p; p++)
    if (*p < 0x20 || *p == 0x7F) return true;
  return false;
}

static bool names_own_file(const char* full) {
  char store[CCHMAXPATH];
  snprintf(store, sizeof store, "%c:\\OS2\\WPSOBJ.TXT", boot_drive_letter[0]);
  const char* own_files[] = {install_log_path, config_sys_path, config_sys_backup_path, store};
  for (const char* own : own_files)
    if (compare_no_case(full, own) == 0) return true;
  char saves[CCHMAXPATH];
  save_directory(saves, sizeof saves);
  size_t length = strlen(saves);
  // The save directory counts only as a whole path component: "X:\OS2\INSTALL\QVXSAVE\A" matches,
  // but "X:\OS2\INSTALL\QVXSAVE2" does not.
  return compare_prefix_no_case(full, saves, length) == 0 && (full[length] == '\0' || full[length] == '\\');
}

int entry_name_allowed(const char* name) {
  if (has_control_character(name)) {
    char shown[512];
    size_t i = 0;
    for (; name[i] != '\0' && i < sizeof shown - 1; i++)
      shown[i] = (unsigned char)name[i] < 0x20 || name[i] == 0x7F ? '?' : name[i];
    shown[i] = '\0';
    install_error_box("The installer holds a file with an invalid name: \"%s\". Installation aborted!", shown);
    return 0;
  }
  char full[CCHMAXPATH];
  if (DosQueryPathInfo(name, FIL_QUERYFULLNAME, full, sizeof full) == NO_ERROR && names_own_file(full)) {
    install_error_box("The installer holds a file named \"%s\", which is one of the installer's own files. "
                      "Installation aborted!", full);
    return 0;
  }
  return 1;
}
