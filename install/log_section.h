// The head of this run's section of the install log.
#pragma once

// Opens the install log for appending (install_log_stream) and writes the section head:
// "[NAME]", "<Version>,VERSION", "<Start>" and "<Section>,ID", ID being the offset of
// the "[NAME]" line. A log whose last line was cut short (a kill or a full disk in the
// middle of a record) gets a line end first, so that the section starts a line of its
// own. Returns 0 when the log is open, 1 when it could not be opened.
int open_install_log_section();

// The ID of this run's section (the offset of its "[NAME]" line), or -1 before it is
// written.
extern long install_log_section_id;
