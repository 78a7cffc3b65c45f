// File output: turns an archived name into an open destination file, with the
// overwrite prompt, the replacement of read-only files and loaded modules, and the
// install log lines of every created directory and file.
#pragma once

#include "platform/os2.h"

// The Yes/No/All/Cancel dialog and its results.
enum {
  DLG_OVERWRITE = 269,
  DID_OVERWRITE_YES = 265,
  DID_OVERWRITE_NO = 266,
  DID_OVERWRITE_CANCEL = 267,
  DID_OVERWRITE_ALL = 268,
  DID_OVERWRITE_TEXT = 270,
  DID_EXIT_INSTALLATION = 258,
};
enum { OVERWRITE_YES = 0, OVERWRITE_ALL = 1, OVERWRITE_NO = 2, OVERWRITE_CANCEL = 3 };

// The response-file mode's overwrite rule: ask (the prompt), or a preset answer to the
// newer-file prompt without showing it, or keep every file that already exists.
enum { OVERWRITE_RULE_ASK = 0, OVERWRITE_RULE_KEEP_NEWER = 1, OVERWRITE_RULE_ALWAYS = 2, OVERWRITE_RULE_NEVER = 3 };
extern int overwrite_rule;

// Set by the first All answer to a newer-file prompt; never reset during the run.
extern int newer_file_all_flag;

// A file's data is written beside it under its name followed by this suffix and takes
// the real name only when complete; a run cut short leaves that name behind.
#define UNPACK_TEMP_SUFFIX "~QVX"

// An open write-only handle for the entry's data, or a negative value: write nothing.
// An existing file that is to be replaced is backed up first.
int create_output_file(const char* name, int attributes);
// Reports a failed write of the entry's data (naming the file and the cause).
void report_output_write_failure(int error_number);
// After the handle is closed: deletes the data again when the extraction error code is
// set; otherwise stamps it with the archived date and time, puts it in place of the real
// name and logs its size and CRC-32.
void finish_output_file(unsigned long size, unsigned long crc);
void create_parent_dirs(const char* name);
// Shows the Yes/No/All/Cancel prompt; returns OVERWRITE_*.
int ask_overwrite(const char* format, ...);
MRESULT overwrite_dlg_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
