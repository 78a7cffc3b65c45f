// Driving the Presentation Manager from tests, in the process under test: the same
// headless user as OS2_PM_SCRIPT, given as text or as code, and a way to wait until
// the program waits for the user. The user acts on the topmost window whenever every
// PM thread is idle. A failure (no action for the window on screen, or an action the
// screen does not allow) is recorded instead of ending the process, and every dialog and
// message box then ends (DID_ERROR, MBID_ERROR) so that the code under test returns.
#pragma once

#include <functional>
#include <string>

#include "platform/os2/types.h"

namespace pm::test {

// The user follows a script in the user script's format (platform/pm/README.md).
// Message boxes the script does not answer get their default button.
void use_script(const std::string& script);

// The user is code: called with the topmost window when the program is idle; it acts
// through pm::user and returns true, or returns false when it has no action (a failure).
// Message boxes are given to it too.
void use_user(std::function<bool(HWND top)> user);

// The failure of the current user, empty when none.
std::string failure();

// Waits until the program waits for its user (platform/activity.h). Call it from a
// thread that neither uses PM nor was started by _beginthread.
void wait_idle();

}  // namespace pm::test
