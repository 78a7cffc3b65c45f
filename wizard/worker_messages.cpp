// The messages of the installation thread and the text viewer thread, and the welcome
// page's button that starts the viewer.
#include "ace/extract.h"
#include "core/messages.h"
#include "core/state.h"
#include "install/finish_installation.h"
#include "wizard/pages.h"
#include "wizard/viewer.h"
#include "platform/crt.h"

namespace {

// The viewer thread gets a 32 KB stack.
const unsigned viewer_stack_size = 0x8000;
// A static array, so the thread can still read the name after view_readme has returned.
char readme_name[] = "readme.txt";

}  // namespace

void view_readme(HWND page) {
  extract_wizard_file(readme_name);
  WinEnableControl(page, ID_VIEW_README, FALSE);
  // The page's buttons stay disabled while the viewer is open, and viewer_closed enables them
  // again.
  WinEnableControl(page, ID_NEXT, FALSE);
  WinEnableControl(page, ID_BACK, FALSE);
  // If the thread cannot start, the extracted file is removed and the buttons are enabled again at
  // once.
  if (_beginthread(viewer_thread, nullptr, viewer_stack_size, readme_name) == -1) {
    remove(readme_name);
    viewer_closed(page);
  }
}

void viewer_closed(HWND page) {
  WinEnableControl(page, ID_VIEW_README, TRUE);
  WinEnableControl(page, ID_NEXT, TRUE);
  WinEnableControl(page, ID_BACK, TRUE);
}

void show_install_progress(HWND page) {
  if (single_file_extraction_flag) return;
  const MPARAM arm_position = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE);
  if (slider_range == 0)
    slider_range = SHORT2FROMMR(WinSendDlgItemMsg(page, ID_PROGRESS_SLIDER, SLM_QUERYSLIDERINFO, arm_position, MPVOID));
  int position = 0;
  if (package_file_count != 0)
    position = static_cast<int>(slider_range * (static_cast<double>(files_done) / package_file_count));
  WinSendDlgItemMsg(page, ID_PROGRESS_SLIDER, SLM_SETSLIDERINFO, arm_position, MPFROMLONG(position - 1));
}

void install_finished(HWND page) {
  WinEnableControl(page, ID_BACK, FALSE);
  WinEnableControl(page, ID_NEXT, FALSE);
  finish_installation();
  // After the copied files are removed, a progress message refreshes the page.
  if (copied_files_removed_flag) WinPostMsg(current_page_window, WM_INSTALL_PROGRESS, MPVOID, MPVOID);
  WinEnableControl(page, ID_NEXT, TRUE);
  // Next is enabled and then pressed through a posted command, so the page moves on just as a
  // click would move it.
  WinPostMsg(page, WM_COMMAND, MPFROMSHORT(ID_NEXT), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}
