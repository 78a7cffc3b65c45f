// What the file calls share: DOS dates and times from and to host times (local time),
// OS/2 attributes from host modes, OS/2 error codes from host errors, and the test of
// whether a file may be changed (not read-only, not held by a loaded module).
#pragma once

#include <sys/stat.h>

#include <ctime>

#include "platform/machine.h"
#include "platform/os2/dos_file.h"

namespace os2 {

// A host time as a DOS date and time in local time; times before 1980 give
// 1980-01-01 00:00:00, times after 2107 the last DOS time.
void dos_stamp(time_t t, FDATE& date, FTIME& time);
// A DOS date and time (local time) as a host time; false for an impossible date or time.
bool host_time(FDATE date, FTIME time, time_t& t);

// The FILESTATUS3 of a file: the last write also stands for the creation, which Linux
// does not keep in a form that can be set; read-only is the absence of write bits.
void file_status(const struct stat& st, FILESTATUS3& status);
ULONG file_attributes(const struct stat& st);

// OS/2 error code of a host errno; ENOENT reads as a missing path when the parent is
// missing too.
APIRET os2_error(int error, bool parent_exists = true);
// errno of an OS/2 error code (for the C runtime).
int crt_errno(APIRET rc);

// Resolves the two names of a copy or move: an existing source file (its status in
// `from_st`) and a target whose directory exists. NO_ERROR or the OS/2 error.
APIRET resolve_file_pair(const char* source, const char* target, ResolvedPath& src, ResolvedPath& dst,
                         struct stat& from_st);

// NO_ERROR, or ERROR_ACCESS_DENIED for a read-only file or one a loaded module holds.
APIRET may_change(const ResolvedPath& path);

}  // namespace os2
