// What a user can do to the windows on the screen. The back ends (the headless user
// script, the terminal's keys and mouse) and the tests act through these calls.
//
// Each call checks at once that the user could do it — the window and the control
// exist, are enabled and are of the right kind — and returns why not; an empty result
// means the input was queued. The input then takes effect on the thread that owns the
// window, inside its message loop, as real input would: a pushed button posts WM_COMMAND
// to its dialog, a clicked automatic check box or radio button changes its state (a radio
// button unchecks the others of its group) and sends WM_CONTROL BN_CLICKED, a new
// drop-down list selection sends CBN_LBSELECT and CBN_EFCHANGE, typed text sends
// EN_CHANGE, an activated container record sends CN_ENTER.
#pragma once

#include <string>

#include "platform/os2/types.h"

namespace pm::user {

// Pushes a push button, or clicks a check box or radio button.
std::string press(HWND window, ULONG id);
// Brings a check box to the state (clicking it when it differs); checks a radio button.
std::string check(HWND window, ULONG id, bool checked);
// Selects a drop-down list item by its index.
std::string select(HWND window, ULONG id, int index);
// Selects the first drop-down list item that matches a pattern ('*' any text, '?' one
// character).
std::string select_matching(HWND window, ULONG id, const std::string& pattern);
// Replaces the text of an entry field (cut at its text limit) as if typed.
std::string type(HWND window, ULONG id, const std::string& text);
// Activates (Enter) the container record whose name matches the pattern; an empty
// pattern activates the empty area (no record).
std::string activate(HWND window, ULONG id, const std::string& pattern);
// Closes a window (the frame's close button); a message box closes with Cancel.
std::string close(HWND window);
// Answers a message box with one of its buttons (MBID_...).
std::string answer(HWND box, ULONG mbid);

// '*' and '?' matching, case-sensitive.
bool matches(const std::string& pattern, const std::string& text);

}  // namespace pm::user
