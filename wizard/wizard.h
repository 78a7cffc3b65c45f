// The wizard: one dialog procedure for every page (dialogs 329 to 341).
#pragma once

#include "platform/os2.h"

// The dialog procedure of all wizard pages; the wizard loop passes it to WinDlgBox.
MRESULT wizard_dialog_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
