// Fault injection for tests of failure paths: with OS2_FAULT_WRITE=N in the environment
// the Nth space-taking operation of the process (a file created, a write, a copy, a
// directory created; counted from 1) fails as a full disk, and every other call
// succeeds. Stepping N through 1, 2, ... reaches every write point of a program in turn.
#pragma once

namespace os2 {

// Counts one space-taking operation; true when it is the one that is to fail.
bool space_operation_fails();

// Re-reads OS2_FAULT_WRITE and restarts the count (for tests inside one process).
void reset_fault_injection();

}  // namespace os2
