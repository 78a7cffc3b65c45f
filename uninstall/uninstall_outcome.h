// What an uninstallation leaves behind and why, and its progress. The worker writes
// these while the pages wait in its WinSendMsg, so they are never touched by two
// threads at once.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> uninstall_kept;   // each "WHAT: why", in the order met
extern int uninstall_failures;                    // things that should have gone and did not
extern int uninstall_restart_needed;              // CONFIG.SYS changed or a module was released
extern int uninstall_steps_total;
extern int uninstall_steps_done;
extern char uninstall_current_item[400];

// Adds a line to the kept list (printf rules); a failure also counts as one.
void report_kept(const char* format, ...);
void report_failure(const char* format, ...);

// One step is about to begin on `item`: counts it and tells the progress page.
void uninstall_progress(const char* item);

// Clears the outcome before a run.
void reset_uninstall_outcome();
