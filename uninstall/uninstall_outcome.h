// What an uninstallation leaves behind and why, and its progress. The worker writes
// these while the pages wait in its WinSendMsg, so they are never touched by two
// threads at once.
#pragma once

#include "install/undo_outcome.h"

extern int uninstall_steps_total;
extern int uninstall_steps_done;
extern char uninstall_current_item[400];

// One step is about to begin on `item`: counts it and tells the progress page.
void uninstall_progress(const char* item);

// Clears the outcome before a run.
void reset_uninstall_outcome();
