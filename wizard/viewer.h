// The text viewer: a read-only text file in a top-level window of its own, on a thread
// of its own, while the wizard stays usable behind it.
#pragma once

#include "platform/os2.h"

// The thread body (argument: the file name). Shows the file, deletes it, waits until
// the window is closed and then tells the current page window (viewer closed message).
void viewer_thread(void* file_name);

// Creates the viewer window and loads the file; returns the frame, or 0 when it could
// not be created.
HWND open_viewer_window(const char* file_name, HAB anchor);

// The window procedure of class "VIEW" (the viewer's client window).
MRESULT viewer_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
