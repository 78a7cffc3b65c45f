// Next, Back and Exit: the page flow and the choices it records.
#include <cstring>

#include "core/messages.h"
#include "core/state.h"
#include "wizard/destination.h"
#include "wizard/destination_check.h"
#include "wizard/pages.h"
#include "wizard/probes.h"
#include "platform/crt.h"

namespace {

// The index is set before the dialog ends, so the index and the dismissal must stay together. Page
// moves end with result 0, while Exit and the completion page end with 1.
void go_to(HWND page, int index) {
  current_page_index = index;
  WinDismissDlg(page, 0);
}

bool checked(HWND page, ULONG id) { return WinQueryButtonCheckstate(page, id) != 0; }

// A destination the installation can use, or the reason why not, shown to the user.
bool destination_accepted(const char* path) {
  // The message is passed through "%s" so a path containing % is not read as a format.
  char problem[1024];
  if (check_destination(path, problem, sizeof problem) == DESTINATION_OK) return true;
  message_box("%s", problem);
  return false;
}

// The destination entry field's text, once checked, becomes the user path.
bool take_destination(HWND page) {
  // typed_destination is read next, so the entry field's text must be copied into it first. It is
  // copied even when the path is then refused.
  remember_typed_destination(page);
  if (!destination_accepted(typed_destination)) return false;
  destination_to_user_path(typed_destination, user_path, sizeof user_path);
  return true;
}

}  // namespace

// "C:\QVX" takes 7 bytes with its terminator, within EXPRESS_PATH_SIZE. Only the drive letter is
// replaced by the boot drive's.
void express_destination(char* path) {
  strcpy(path, "C:\\QVX");
  path[0] = boot_drive_letter[0];
}

void wizard_next(HWND page) {
  switch (current_page_index) {
    case PAGE_NOTICE: go_to(page, PAGE_WELCOME); break;
    case PAGE_WELCOME: go_to(page, PAGE_LICENCE); break;
    case PAGE_LICENCE:
      licence_accepted_flag = checked(page, ID_LICENCE_AGREE);
      if (!licence_accepted_flag) {
        message_box("Please click the I agree checkmark when you have read the license and agree.");
        break;
      }
      go_to(page, PAGE_INSTALLATION_TYPE);
      break;
    case PAGE_INSTALLATION_TYPE:
      express_installation_flag = checked(page, ID_CHOICE1);
      if (express_installation_flag) {
        char express_path[EXPRESS_PATH_SIZE];
        express_destination(express_path);
        // A refused express destination keeps the installation type page open, after its message
        // was shown.
        if (!destination_accepted(express_path)) break;
        strcpy(user_path, express_path);
      }
      go_to(page, express_installation_flag ? PAGE_CONFIRMATION : PAGE_DESTINATION);
      break;
    case PAGE_DESTINATION:
      if (!take_destination(page)) break;
      // When the driver module is already loaded, activation is set and the driver options page is
      // skipped.
      if (driver_module_loaded()) {
        activate_driver_flag = 1;
        go_to(page, PAGE_CONFIRMATION);
      } else {
        go_to(page, PAGE_DRIVER_OPTIONS);
      }
      break;
    case PAGE_DRIVER_OPTIONS:
      activate_driver_flag = checked(page, ID_CHOICE1);
      go_to(page, PAGE_CONFIRMATION);
      break;
    case PAGE_CONFIRMATION: go_to(page, PAGE_PROGRESS); break;
    case PAGE_PROGRESS: go_to(page, PAGE_COMPLETION); break;
    case PAGE_COMPLETION:
      // A reboot happens only when a restart was offered and its checkmark is set. Otherwise the
      // wizard ends with 1.
      if (restart_offered() && checked(page, ID_CHOICE1)) reboot_system();
      WinDismissDlg(page, 1);
      break;
    default: break;
  }
}

void wizard_back(HWND page) {
  int index = current_page_index - 1;
  // The express flow goes from confirmation back to the installation type page, skipping
  // destination and driver options.
  if (current_page_index == PAGE_CONFIRMATION && express_installation_flag) index = PAGE_INSTALLATION_TYPE;
  // Indices 2 to 5 name no page, so the installation type page (6) goes back to the licence (1).
  if (current_page_index == PAGE_INSTALLATION_TYPE) index = PAGE_LICENCE;
  // The typed text is kept so the destination page can show it again when reached by Next.
  if (current_page_index == PAGE_DESTINATION) remember_typed_destination(page);
  go_to(page, index);
}

void wizard_exit(HWND page) {
  // While installing, Exit is the abort request that the extraction sees before its
  // next file; the page stays.
  int installing = INSTALL_RUNNING;
  // Only a running installation switches to aborted and keeps the page. In any other state Exit
  // ends the dialog with 1.
  if (installation_state.compare_exchange_strong(installing, INSTALL_ABORTED)) return;
  WinDismissDlg(page, 1);
}
