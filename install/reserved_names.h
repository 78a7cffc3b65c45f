// Entry names the installer refuses to write: names with control characters (they could
// forge install log records) and names of the installer's own files (the install log,
// CONFIG.SYS and its backup, the backups of replaced files, the Workplace Shell store).
#pragma once

// 1 when the entry may be written. Otherwise 0, after one message naming the entry.
int entry_name_allowed(const char* name);
