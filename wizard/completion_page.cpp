// The completion page. After a completed installation it offers the restart as the
// templates show it; after a failed or aborted one it says that the installation did
// not complete and whether the copied files were removed, and offers no restart.
#include "core/state.h"
#include "install/install_log.h"
#include "wizard/pages.h"
#include "platform/crt.h"

namespace {

const char not_completed_title[] = "Lumetra Quorvix Installation Not Completed";
const char files_removed_text[] =
    "Installation of Lumetra Quorvix did not complete.  The files that were already copied have been removed.";
const char files_kept_text[] =
    "Installation of Lumetra Quorvix did not complete.  The files that were already copied are still on the disk.";

// The restart choice goes away; the outcome text takes the room it leaves below it.
void show_not_completed(HWND page) {
  WinSetDlgItemText(page, ID_TITLE, not_completed_title);
  WinSetDlgItemText(page, ID_TEXT1, copied_files_removed_flag ? files_removed_text : files_kept_text);
  for (ULONG id : {ID_REBOOT_GROUP, ID_CHOICE1, ID_REBOOT_LATER}) WinShowWindow(WinWindowFromID(page, id), FALSE);
  SWP text = {}, group = {};
  WinQueryWindowPos(WinWindowFromID(page, ID_TEXT1), &text);
  WinQueryWindowPos(WinWindowFromID(page, ID_REBOOT_GROUP), &group);
  LONG top = text.y + text.cy;
  WinSetWindowPos(WinWindowFromID(page, ID_TEXT1), NULLHANDLE, text.x, group.y, text.cx, top - group.y,
                  SWP_MOVE | SWP_SIZE);
}

}  // namespace

void init_completion(HWND page) {
  WinEnableControl(page, ID_BACK, FALSE);
  WinEnableControl(page, ID_NEXT, TRUE);
  if (installation_state == INSTALL_ABORTED) show_not_completed(page);
  // After a completed installation the restart it needs is the preselected answer.
  if (installation_state == INSTALL_COMPLETED) WinCheckButton(page, ID_CHOICE1, 1);
  close_install_log();
}

bool restart_offered() { return installation_state != INSTALL_ABORTED; }
