// The uninstaller's pages: what will be removed (dialog 400), the progress (401) and
// the result (402), in the installer's style.
#pragma once

#include "platform/os2.h"

// Runs the pages; returns the exit status (UNINSTALL_REMOVED also when the user
// cancelled on the first page, where nothing was changed).
int run_uninstall_wizard();
