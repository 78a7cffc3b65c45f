// File operations of undoing an installation over the OS/2 calls: the sum of a file, and
// deleting or replacing files that a loaded module or the read-only attribute holds.
#pragma once

#include <string>

#include "platform/os2.h"

// Size and CRC-32 (as zlib counts it) of a file; false when it cannot be read.
bool file_sum(const char* path, unsigned long& size, unsigned long& crc);

// Whether the file exists (a directory does not count).
bool file_exists(const char* path);

// Deletes a file; a missing one counts as deleted. A loaded module's file is released
// first (the module stays in memory until the next start, which is then needed), a
// read-only file loses the attribute first. 0 or the C runtime's errno.
int delete_file(const char* path);

// Puts a copy of `backup` in the place of `path` in one step, with its time stamp and
// attributes; released or made writable as delete_file does. The backup stays until its
// caller has noted the file restored. NO_ERROR or the OS/2 error.
APIRET restore_file(const char* backup, const char* path);

// Puts `backup` itself in the place of `path` by renaming it, released as restore_file
// does. Nothing is copied, so it works on the full drive that may have ended the run.
APIRET move_back(const char* backup, const char* path);

// The whole contents of a file; false when it cannot be read.
bool read_whole_file(const char* path, std::string& text);

// Writes `text` as the whole new contents of `path`. NO_ERROR or the OS/2 error
// (ERROR_DISK_FULL for a full drive).
APIRET write_whole_file(const char* path, const std::string& text);
