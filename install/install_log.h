// The install log: the record of every change of a run, kept for an uninstaller.
// Every record is written with one formatted write and flushed at once, so that a crash
// or kill of the process loses none of the records of work already done.
//
// A record that cannot be written (a full disk) is reported once, naming the log and
// the cause, and fails the installation; from then on nothing more is written to the
// log. Writers check the result: a change whose intent record was not written must not
// be made.
#pragma once

// Writes one record to the open install log: 0 when it is in the file, 1 when it is not
// (no log open, or the log cannot be written).
int install_log_printf(const char* format, ...);

// Ends the log with its closing record and closes it, unless the removal has closed it
// already: 0 when the record is in the file, 1 when it is not (reported like any record).
int close_install_log();

// Writes "<tag>,PATH\r\n" by the full path rule: an absolute name (':' as its second
// character) stands alone, a relative one is prefixed with the install drive root.
int install_log_full_path(const char* tag, const char* name);
