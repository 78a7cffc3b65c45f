// The two message boxes every part of the installer uses. Both format by printf rules
// and use the setup title as caption.
#pragma once

#include "platform/os2.h"

// A notice: OK button, information icon, movable, application modal (formatted into
// 4096 bytes). Returns the length of the formatted text.
int message_box(const char* format, ...);

// An installation error: marks the installation aborted (installation state 2, failure
// kind 1) before showing an error box (OK, error icon, system modal, movable; formatted
// into 1024 bytes).
void install_error_box(const char* format, ...);

// Marks the installation aborted with failure kind `kind`, for a failure whose box was
// shown already.
void mark_installation_failed(int kind);

// A change the installation cannot make (a full disk, a file that cannot be written):
// the same box, failure kind 3. The text names the file and the cause, so nothing is
// added about a damaged installer.
void write_error_box(const char* format, ...);

// A box the installer shows and waits for (caption the setup title, parent and owner
// the desktop); returns the button pressed.
ULONG show_box(const char* text, ULONG style);

// The response-file mode shows no box. While a report is set, every box's text goes to
// it instead, with the answer the run takes: OK, or Yes to a question (Yes to deleting
// the files an aborted installation copied).
typedef void (*BoxReport)(const char* text, const char* answer);
extern BoxReport box_report;
