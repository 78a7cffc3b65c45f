// What undoing an installation could not do and what it left as the user made it: the
// removal after a failed installation and the uninstaller both tell it. The undo runs
// on one thread at a time, and the pages read these only after it has ended.
#pragma once

#include <string>
#include <vector>

extern std::vector<std::string> undo_kept;  // each "WHAT: why", in the order met
extern int undo_failures;                   // things that should have gone and did not
extern int undo_restart_needed;             // CONFIG.SYS changed or a module was released

// Adds a line to the kept list (printf rules); a failure also counts as one.
void report_kept(const char* format, ...);
void report_failure(const char* format, ...);

// Clears the outcome before an undo.
void reset_undo_outcome();
