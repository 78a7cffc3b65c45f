// The two message boxes every part of the installer uses. Both format by printf rules
// and use the setup title as caption.
#pragma once

// A notice: OK button, information icon, movable, application modal (formatted into
// 4096 bytes). Returns the length of the formatted text.
int message_box(const char* format, ...);

// An installation error: marks the installation aborted (installation state 2, failure
// kind 1) before showing an error box (OK, error icon, system modal, movable; formatted
// into 1024 bytes).
void install_error_box(const char* format, ...);
