// X:\OS2\INSTALL\QVXSAVE\ on the boot drive: where the installer keeps the previous
// versions of what it replaces, for the removal and the uninstaller.
#pragma once

#include <cstddef>

// A name "X:\OS2\INSTALL\QVXSAVE\PREFIX.NNN" that no file has yet (PREFIX at most eight
// characters); the directory is created (and logged) when missing. 0 when found, 1 after
// a reported failure.
int reserve_save_name(const char* prefix, char* out, size_t size);
