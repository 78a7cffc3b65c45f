// Opening a file of the machine for the C runtime (low-level handles and streams).
#pragma once

#include "platform/machine.h"

namespace os2 {

// Opens an OS/2 path with host open flags (O_ACCMODE, O_CREAT, O_TRUNC, O_EXCL,
// O_APPEND). A file is created read-only when `writable` is false. Refuses what OS/2
// refuses: writing a read-only file or one a loaded module holds, opening a directory
// for writing. Returns the host descriptor, or -1 with errno set; `drive` is the
// drive of the file.
int open_machine_file(const char* path, int flags, bool writable, char& drive);

}  // namespace os2
