// The install log: the record of every change of a run, kept for an uninstaller.
// Every record is written with one formatted write and flushed at once, so that a crash
// or kill of the process loses none of the records of work already done.
#pragma once

// Writes one record to the open install log; nothing when no log is open.
void install_log_printf(const char* format, ...);

// Writes "<tag>,PATH\r\n" by the full path rule: an absolute name (':' as its second
// character) stands alone, a relative one is prefixed with the install drive root.
void install_log_full_path(const char* tag, const char* name);
