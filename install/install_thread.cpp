// The installation thread: opens the install log, creates the install drive root,
// unpacks the selected packages, creates the driver configuration directories, backs up
// CONFIG.SYS, runs the setup session and hands back to the wizard. Also the removal of
// the files an aborted run copied, driven by the install log.
#include "ace/extract.h"
#include "core/messages.h"
#include "core/payload.h"
#include "core/state.h"
#include "core/variables.h"
#include "install/config_change.h"
#include "install/install_log.h"
#include "install/install_thread.h"
#include "install/log_section.h"
#include "install/setup_session.h"
#include "install/uninstaller_copy.h"
#include "platform/os2.h"
#include "platform/crt.h"

enum { DID_PROGRESS_TEXT = 358 };

// One level: made and logged, or not left at all (a directory the log cannot name would
// outlive the removal). False when the log failed and nothing more may be made.
static bool make_logged_dir(const char* dir) {
  if (DosCreateDir(dir, nullptr) != NO_ERROR) return true;  // there already: not this run's
  if (install_log_printf("<NewDir>,%s\r\n", dir) == 0) return true;
  rmdir(dir);
  return false;
}

// Creates a directory level by level, logging each one made, so that the removal and
// the uninstaller take away exactly those. Failures are passed over.
static void create_logged_dirs(const char* path) {
  char copy[CCHMAXPATH];
  snprintf(copy, sizeof copy, "%s", path);
  for (size_t i = 3; i < strlen(copy); i++) {
    if (copy[i] != '\\') continue;
    copy[i] = '\0';
    if (!make_logged_dir(copy)) return;
    copy[i] = '\\';
  }
  make_logged_dir(copy);
}

static void make_install_drive_root_current() {
  if (install_drive_root[0] >= 'a' && install_drive_root[0] <= 'z') install_drive_root[0] -= 'a' - 'A';
  if (strlen(install_drive_root) > 2 && install_drive_root[1] == ':' && install_drive_root[2] == '\\')
    DosSetDefaultDisk(install_drive_root[0] - 'A' + 1);
  DosSetCurrentDir(install_drive_root);
}

static void extract_selected_packages() {
  int selected = 0;
  for (int i = 0; i < package_count && i < MAX_PACKAGES; i++)
    if (package_selection[i] == 1) selected++;
  if (selected == 0) {
    message_box("No packages selected for installation!");
    return;
  }
  for (int i = 0; i < package_count && i < MAX_PACKAGES; i++) {
    if (package_selection[i] != 1) continue;
    if (!locate_package(i)) {
      mark_installation_failed(FAILURE_ERROR_REPORTED);  // the installer is damaged
      return;
    }
    reset_extraction_state();
    WinSetDlgItemText(current_page_window, DID_PROGRESS_TEXT, "Press \"Exit Installation\" to Abort.");
    extract_package(nullptr);
  }
}

static void create_expanded_dir(const char* text) {
  char* dir = expand_variables(text);
  create_logged_dirs(dir);
  free(dir);
}

void install_thread(void*) {
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);
  installation_state = INSTALL_RUNNING;

  if (open_install_log_section() != 0) {
    install_error_box("Log file \"%s\" open failed! Installation aborted!", install_log_path);
    // The wizard's thread still runs: the process ends without running static
    // destructors under it, after the streams are flushed as exit would.
    fflush(nullptr);
    _Exit(1);
  }

  create_logged_dirs(install_drive_root);
  make_install_drive_root_current();
  extract_selected_packages();
  if (installation_state != INSTALL_ABORTED) place_uninstaller_copy();

  // A write failure has told its file and cause already; only other errors point at
  // the installer itself.
  if (failure_kind == FAILURE_ERROR_REPORTED)
    show_box("Error unpacking files, Installer may be corrupt!", MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE);
  else if (installation_state == INSTALL_ABORTED && failure_kind != FAILURE_WRITE_FAILED)
    show_box("User aborted installation!", MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE);
  if (installation_state != INSTALL_ABORTED) installation_state = INSTALL_COMPLETED;

  create_expanded_dir("%BOOTDRIVE%:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\MODES");
  create_expanded_dir("%BOOTDRIVE%:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\OPTIONS");

  char* disk_dir = expand_variables("%USERPATH%\\disk");
  DosSetDefaultDisk(toupper((unsigned char)disk_dir[0]) - 'A' + 1);
  DosSetCurrentDir(disk_dir);
  free(disk_dir);

  keep_first_config_backup();

  if (activate_driver_flag && installation_state == INSTALL_COMPLETED) {
    // Quoted: the user's directory may hold blanks.
    char* parameters = expand_variables("/c \"%USERPATH%\\disk\\setup.cmd\" qvx ");
    run_setup_session(parameters);
    free(parameters);
  }

  WinSendMsg(current_page_window, WM_USER + 1, 0, 0);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
