// The uninstallation as a whole: its own section of the install log and its steps in
// order.
#pragma once

#include "platform/os2.h"

enum { UNINSTALL_REMOVED = 0, UNINSTALL_FAILED = 5, UNINSTALL_NOTHING_INSTALLED = 9 };

// Undoes the plan read by read_uninstall_plan: files, CONFIG.SYS, Workplace Shell
// objects, the uninstaller's own copy, then the directories. Returns UNINSTALL_REMOVED
// (what was kept, the user's own changes, is listed) or UNINSTALL_FAILED (what remains
// is listed; a rerun finishes the job).
int perform_uninstall();

// The thread that runs perform_uninstall for the progress page and sends it
// WM_USER + 1 when done; the result is in uninstall_exit_status.
void uninstall_thread(void*);
extern int uninstall_exit_status;
