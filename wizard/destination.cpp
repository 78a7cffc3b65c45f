// The destination page: drive list, directory container and destination entry field.
#include "wizard/destination.h"

#include <cstdio>
#include <cstring>

#include "core/startup.h"
#include "core/state.h"
#include "wizard/pages.h"
#include "wizard/probes.h"
#include "platform/crt.h"

char browse_path[BROWSE_PATH_SIZE] = "C:\\";
int drive_number_table[MAX_LISTED_DRIVES];
char typed_destination[BROWSE_PATH_SIZE] = "";

namespace {

// The browse path's parent directory ("C:\OS2\MDOS" gives C:\OS2, "C:\OS2" gives C:\).
void browse_up() {
  for (size_t i = strlen(browse_path); i-- > 1;) {
    if (browse_path[i] == '\\') {
      browse_path[i] = '\0';
      break;
    }
  }
  if (strlen(browse_path) == 2 && browse_path[1] == ':') strcat(browse_path, "\\");
}

bool browse_path_is_directory() {
  FILESTATUS3 status;
  return DosQueryPathInfo(browse_path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
         (status.attrFile & FILE_DIRECTORY) != 0;
}

}  // namespace

void destination_page_init(HWND page) {
  HWND drives = WinWindowFromID(page, ID_DRIVE_LIST);
  bool selected = false;
  int items = 0;
  for (ULONG drive = 3; drive <= 26 && items < MAX_LISTED_DRIVES; drive++) {
    ULONG megabytes = free_megabytes(drive);
    if (megabytes < MIN_DRIVE_FREE_MB) continue;
    drive_number_table[items++] = static_cast<int>(drive);
    char item[64];
    char letter = static_cast<char>('A' + drive - 1);
    snprintf(item, sizeof item, "Drive %c: %lu megabytes free.", letter, megabytes);
    LONG index = LONGFROMMR(WinSendMsg(drives, LM_INSERTITEM, MPFROMLONG(LIT_END), MPFROMP(item)));
    if (letter == boot_drive_letter[0]) {
      // Selecting the item runs the drive change.
      WinSendMsg(drives, LM_SELECTITEM, MPFROMLONG(index), MPFROMLONG(TRUE));
      selected = true;
    }
  }
  if (!selected) WinSendMsg(drives, LM_SELECTITEM, MPFROMLONG(0), MPFROMLONG(TRUE));

  HWND container = WinWindowFromID(page, ID_DIRECTORY_LIST);
  setup_directory_container(container);
  fill_directory_container(container);
  HWND entry = WinWindowFromID(page, ID_DESTINATION);
  WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(BROWSE_PATH_SIZE), MPVOID);
  WinSetWindowText(entry, typed_destination[0] != '\0' ? typed_destination : find_previous_install_dir());
}

void remember_typed_destination(HWND page) {
  WinQueryWindowText(WinWindowFromID(page, ID_DESTINATION), sizeof typed_destination, typed_destination);
}

void destination_drive_change(HWND page) {
  LONG item = static_cast<SHORT>(SHORT1FROMMR(
      WinSendDlgItemMsg(page, ID_DRIVE_LIST, LM_QUERYSELECTION, MPFROMLONG(LIT_FIRST), MPVOID)));
  if (item < 0 || item >= MAX_LISTED_DRIVES) return;
  browse_path[0] = static_cast<char>('A' + drive_number_table[item] - 1);
  // The same directory may not exist on the new drive: the nearest parent that does
  // (at worst the root) keeps ".." and every directory of the drive within reach.
  while (strlen(browse_path) > 3 && !browse_path_is_directory()) browse_up();
  fill_directory_container(WinWindowFromID(page, ID_DIRECTORY_LIST));
  WinSetDlgItemText(page, ID_DESTINATION, browse_path);
}

void destination_activate(HWND page, PNOTIFYRECORDENTER activation) {
  if (activation == nullptr || activation->pRecord == nullptr) return;
  const char* name = reinterpret_cast<DirectoryRecord*>(activation->pRecord)->name;
  size_t length = strlen(browse_path);
  if (strcmp(name, "..") != 0) {
    bool separator = length > 0 && browse_path[length - 1] == '\\';
    // A path that would not fit stays where it is.
    if (length + (separator ? 0 : 1) + strlen(name) >= sizeof browse_path) return;
    if (!separator) strcat(browse_path, "\\");
    strcat(browse_path, name);
  } else {
    browse_up();
  }
  fill_directory_container(WinWindowFromID(page, ID_DIRECTORY_LIST));
  WinSetDlgItemText(page, ID_DESTINATION, browse_path);
}
