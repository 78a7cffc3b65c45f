// X:\OS2\INSTALL\QVXSAVE on the boot drive: where the installer keeps the previous
// versions of the files and of CONFIG.SYS that it replaces, for the removal after a failed
// run and for the uninstaller, which keeps its own copies of CONFIG.SYS there too.
#pragma once

#include <cstddef>

// "X:\OS2\INSTALL\QVXSAVE", X the boot drive.
void save_directory(char* out, size_t size);

// A name "X:\OS2\INSTALL\QVXSAVE\" + `pattern` (an 8.3 name with one %u) for the first
// number from `*number` on, below `end`, that no file has; `*number` is left past it. A
// name whose copy was cut short (its temporary copy is still there) stays taken: an
// earlier section of the log may name it. The directory is created when missing, logged
// <NewDir> (removed again when the log cannot name it: it would outlive the removal).
// 0 when found; 1 after a reported failure.
int reserve_save_name(const char* pattern, unsigned* number, unsigned end, char* out, size_t size);
