// The dialog procedure shared by every wizard page.
#include "wizard/wizard.h"

#include "core/state.h"
#include "wizard/destination.h"
#include "wizard/pages.h"
#include "platform/crt.h"

namespace {

void init_page(HWND page) {
  // The page becomes current first, so messages from the installation and viewer threads reach it.
  current_page_window = page;
  layout_page(page);
  WinSetWindowText(page, setup_title);
  WinSendMsg(page, WM_SETICON, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_WINDOW_ICON)), MPVOID);
  // Back starts disabled on every page; init_page_contents, run last, works on the laid-out page.
  WinEnableControl(page, ID_BACK, FALSE);
  RECTL rect;
  WinQueryWindowRect(page, &rect);
  // The whole page is invalidated so it repaints with its new layout and title.
  WinInvalidateRect(page, &rect, TRUE);
  init_page_contents(page);
}

void command(HWND page, USHORT id) {
  switch (id) {
    case ID_NEXT: wizard_next(page); break;
    case ID_BACK: wizard_back(page); break;
    case ID_EXIT: wizard_exit(page); break;
    case ID_VIEW_README: view_readme(page); break;
    default: break;
  }
}

void control(HWND page, USHORT id, USHORT code, MPARAM info) {
  // Control notifications matter only on the destination page; on other pages they are ignored.
  if (current_page_index != PAGE_DESTINATION) return;
  if (id == ID_DRIVE_LIST && code == CBN_EFCHANGE) destination_drive_change(page);
  // CN_ENTER carries the activated record in mp2, which is passed on as info.
  if (id == ID_DIRECTORY_LIST && code == CN_ENTER)
    destination_activate(page, static_cast<PNOTIFYRECORDENTER>(PVOIDFROMMP(info)));
}

}  // namespace

MRESULT wizard_dialog_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: init_page(hwnd); return 0;
    case WM_COMMAND: command(hwnd, SHORT1FROMMP(mp1)); return 0;
    case WM_CONTROL: control(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2); return 0;
    case WM_CLOSE:
      // Closing the window acts as "Exit Installation".
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(ID_EXIT), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
      return 0;
    // These messages go to current_page_window, so whichever page is showing handles them.
    case WM_INSTALL_PROGRESS: show_install_progress(hwnd); return 0;
    case WM_INSTALL_FINISHED: install_finished(hwnd); return 0;
    case WM_VIEWER_CLOSED: viewer_closed(hwnd); return 0;
    case WM_DESTROY:
      // The destination page's records hold name copies that the container does not own.
      if (HWND container = WinWindowFromID(hwnd, ID_DIRECTORY_LIST)) clear_directory_container(container);
      return 0;
    // Everything else, WM_PAINT included, gets the default dialog handling.
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}
