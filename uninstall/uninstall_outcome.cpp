// The progress of an uninstallation.
#include "uninstall/uninstall_outcome.h"

#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

int uninstall_steps_total = 0;
int uninstall_steps_done = 0;
char uninstall_current_item[400] = "";

void uninstall_progress(const char* item) {
  // The item text is cut to 399 characters.
  snprintf(uninstall_current_item, sizeof uninstall_current_item, "%s", item);
  // The count rises before the step runs.
  uninstall_steps_done++;
  // WinSendMsg returns only after the page has handled the message.
  if (current_page_window != NULLHANDLE) WinSendMsg(current_page_window, WM_USER, 0, 0);
}

void reset_uninstall_outcome() {
  reset_undo_outcome();
  uninstall_steps_total = 0;
  uninstall_steps_done = 0;
  uninstall_current_item[0] = '\0';
}
