// The uninstaller's pages. The first tells what will be removed and asks; the progress
// page runs the uninstallation on a thread of its own and follows it; the result page
// lists what was kept and why, and offers a restart when the removal needs one.
#include "uninstall/uninstall_wizard.h"

#include "core/state.h"
#include "uninstall/uninstall_outcome.h"
#include "uninstall/uninstall_plan.h"
#include "uninstall/uninstall_run.h"
#include "wizard/pages.h"
#include "wizard/probes.h"
#include "platform/crt.h"

namespace {

// The result page reuses the installer's control ids for its kept list and its restart choices.
enum { DLG_SUMMARY = 400, DLG_PROGRESS = 401, DLG_RESULT = 402, ID_KEPT_LIST = ID_LICENCE_TEXT, ID_REBOOT_NOW = ID_CHOICE1,
       ID_REBOOT_LATER = ID_DRIVE_LIST, ID_REBOOT_GROUP = 373 };
// These match the messages that uninstall_progress and uninstall_thread send to
// current_page_window.
enum { WM_UNINSTALL_PROGRESS = WM_USER, WM_UNINSTALL_FINISHED = WM_USER + 1 };
// The stack is 32768 bytes.
const unsigned uninstall_stack_size = 0x8000;

// The dialog to open next. Each page sets it before it dismisses itself, and run_uninstall_wizard
// opens it again.
ULONG shown_dialog = DLG_SUMMARY;
bool cancelled = false;

const char* product() { return uninstall_plan.product_name.c_str(); }

// A changed line counts once: its removal and addition at the same place are one line.
int config_line_count() {
  int count = 0;
  for (const ConfigEdit& edit : uninstall_plan.config_edits)
    for (size_t i = 0; i < edit.changes.size(); i++) {
      const ConfigChange& change = edit.changes[i];
      // A removal followed by an addition at the same index is one line. Removing index 5 and
      // adding at index 5, then adding at index 7, counts 2.
      bool second_half = change.added && i > 0 && !edit.changes[i - 1].added && edit.changes[i - 1].index == change.index;
      if (!second_half) count++;
    }
  return count;
}

void init_summary(HWND page) {
  char text[1024];
  snprintf(text, sizeof text, "Uninstall %s", product());
  WinSetDlgItemText(page, ID_TITLE, text);
  snprintf(text, sizeof text, "This removes %s %s from %s.", product(), uninstall_plan.product_version.c_str(),
           uninstall_plan.product_directory.c_str());
  WinSetDlgItemText(page, ID_TEXT1, text);
  snprintf(text, sizeof text,
           "Files: %d\nCONFIG.SYS lines: %d\nWorkplace Shell objects: %d\nDirectories: %d",
           int(uninstall_plan.files.size()), config_line_count(), int(uninstall_plan.wps_new_ids.size()),
           int(uninstall_plan.new_dirs.size()));
  WinSetDlgItemText(page, ID_TEXT2, text);
}

void init_progress(HWND page) {
  char title[512];
  snprintf(title, sizeof title, "Removing %s", product());
  WinSetDlgItemText(page, ID_TITLE, title);
  // On failure the finish message is posted, not sent, so the page handles it after its
  // initialization returns and moves on to the result page.
  if (_beginthread(uninstall_thread, nullptr, uninstall_stack_size, nullptr) == -1) {
    report_failure("The removal could not be started");
    uninstall_exit_status = UNINSTALL_FAILED;
    WinPostMsg(page, WM_UNINSTALL_FINISHED, 0, 0);
  }
}

void init_result(HWND page) {
  bool removed = uninstall_exit_status == UNINSTALL_REMOVED;
  char text[1024];
  snprintf(text, sizeof text, removed ? "%s Removed" : "%s Could Not Be Removed Completely", product());
  WinSetDlgItemText(page, ID_TITLE, text);
  // The restart sentence starts with two spaces so that it follows the main text.
  const char* restart = undo_restart_needed ? "  You must reboot for the changes to take effect." : "";
  if (removed)
    snprintf(text, sizeof text, "%s has been removed from your computer.%s", product(), restart);
  else
    snprintf(text, sizeof text, "Some parts of %s could not be removed; they are listed below. Run the uninstaller again to finish.%s",
             product(), restart);
  WinSetDlgItemText(page, ID_TEXT1, text);
  std::string kept = undo_kept.empty() ? "Nothing was kept.\r\n" : "Kept:\r\n";
  for (const std::string& line : undo_kept) kept += line + "\r\n";
  WinSetDlgItemText(page, ID_KEPT_LIST, kept.c_str());
  // When a restart is needed, Reboot now is preselected. Otherwise the whole restart group is
  // hidden.
  if (undo_restart_needed) {
    WinCheckButton(page, ID_REBOOT_NOW, 1);
  } else {
    for (ULONG id : {ID_REBOOT_GROUP, ID_REBOOT_NOW, ID_REBOOT_LATER}) WinShowWindow(WinWindowFromID(page, id), FALSE);
  }
}

void init_page(HWND page) {
  // The worker's progress and finish messages go to this window.
  current_page_window = page;
  // The installer's page numbering (dialog id = 330 + index); none of these pages has a
  // control that the layout grows.
  current_page_index = int(shown_dialog) - 330;
  layout_page(page);
  WinSetWindowText(page, setup_title);
  WinSendMsg(page, WM_SETICON, MPFROMLONG(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_WINDOW_ICON)), MPVOID);
  switch (shown_dialog) {
    case DLG_SUMMARY: init_summary(page); break;
    case DLG_PROGRESS: init_progress(page); break;
    default: init_result(page); break;
  }
}

void show_progress(HWND page) {
  const MPARAM arm_position = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE);
  // The range is read from the high word of the reply.
  int range = SHORT2FROMMR(WinSendDlgItemMsg(page, ID_PROGRESS_SLIDER, SLM_QUERYSLIDERINFO, arm_position, MPVOID));
  // With 12 steps, 3 done and a range of 200, the position is 50 and 49 is set. A total of 0 gives
  // position 0.
  int position = uninstall_steps_total ? int(range * (double(uninstall_steps_done) / uninstall_steps_total)) : 0;
  WinSendDlgItemMsg(page, ID_PROGRESS_SLIDER, SLM_SETSLIDERINFO, arm_position, MPFROMLONG(position - 1));
  WinSetDlgItemText(page, ID_TEXT3, uninstall_current_item);
}

void command(HWND page, USHORT id) {
  // Dismissing with 1 ends the loop in run_uninstall_wizard. Dismissing with 0 reopens the loop
  // with the new shown_dialog.
  if (id == ID_EXIT && shown_dialog == DLG_SUMMARY) {
    cancelled = true;
    WinDismissDlg(page, 1);
  } else if (id == ID_NEXT && shown_dialog == DLG_SUMMARY) {
    shown_dialog = DLG_PROGRESS;
    WinDismissDlg(page, 0);
  } else if (id == ID_NEXT && shown_dialog == DLG_RESULT) {
    // The restart happens only when it is needed and Reboot now is checked.
    if (undo_restart_needed && WinQueryButtonCheckstate(page, ID_REBOOT_NOW)) reboot_system();
    WinDismissDlg(page, 1);
  }
}

MRESULT uninstall_dialog_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: init_page(hwnd); return 0;
    case WM_COMMAND: command(hwnd, SHORT1FROMMP(mp1)); return 0;
    case WM_CLOSE:
      // Closing the window acts as Cancel on the first page, as Finish on the last.
      if (shown_dialog != DLG_PROGRESS)
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(shown_dialog == DLG_SUMMARY ? ID_EXIT : ID_NEXT),
                   MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
      return 0;
    case WM_UNINSTALL_PROGRESS: show_progress(hwnd); return 0;
    case WM_UNINSTALL_FINISHED:
      // The result page opens next, because dismissing with 0 keeps the loop going.
      shown_dialog = DLG_RESULT;
      WinDismissDlg(hwnd, 0);
      return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

int run_uninstall_wizard() {
  ULONG result;
  // Only 1 or DID_ERROR ends the loop.
  do {
    result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, uninstall_dialog_proc, NULLHANDLE, shown_dialog, nullptr);
  } while (result != 1 && result != DID_ERROR);
  // Still on the first page, whether cancelled or ended by DID_ERROR, nothing was changed.
  if (cancelled || shown_dialog == DLG_SUMMARY) return UNINSTALL_REMOVED;
  return uninstall_exit_status;
}
