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

// An open write-only handle for the entry, or a negative value: write nothing.
int create_output_file(const char* name, int attributes);
// Stamps the closed file with the archived date and time; deletes it again when the
// extraction error code is set.
void finish_output_file(const char* name);
void create_parent_dirs(const char* name);
// 0 deleted, 1 failed (reported).
int delete_existing_file(const char* name);
// Shows the Yes/No/All/Cancel prompt; returns OVERWRITE_*.
int ask_overwrite(const char* format, ...);
MRESULT overwrite_dlg_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
