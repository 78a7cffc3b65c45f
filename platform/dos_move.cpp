// DosMoveReplace: a rename that replaces its target in one step.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_fileinfo.h"
#include "platform/machine.h"
#include "platform/machine_dir_index.h"
#include "platform/os2/dos_file.h"

// Both names must resolve on one drive; roots and a source held by a loaded module are refused.
// When the target is the same file as the source (same device and inode), the call succeeds
// without renaming.
APIRET DosMoveReplace(PCSZ source, PCSZ target) {
  os2::ResolvedPath src, dst;
  struct stat from_st, to_st;
  APIRET rc = os2::resolve_file_pair(source, target, src, dst, from_st);
  if (rc != NO_ERROR) return rc;
  if (src.drive != dst.drive) return ERROR_NOT_SAME_DEVICE;
  if (src.is_root || dst.is_root || os2::module_holds_file(src.os2))
    return ERROR_ACCESS_DENIED;
  bool replace = dst.exists;
  to_st = dst.status;
  if (replace) {
    if (S_ISDIR(to_st.st_mode)) return ERROR_ACCESS_DENIED;
    if (to_st.st_dev == from_st.st_dev && to_st.st_ino == from_st.st_ino) return NO_ERROR;
    if ((rc = os2::may_change(dst)) != NO_ERROR) return rc;
  }
  // The file takes the spelling given: a replaced name in other letters goes.
  std::string given = target;
  // Host directory of the target plus its last name as typed, after the last '\', '/' or ':'.
  // Replacing "README.TXT" with target "Readme.txt" renames to ".../Readme.txt", and the unlink
  // below removes the old spelling.
  std::string host = dst.host.substr(0, dst.host.find_last_of('/') + 1) + given.substr(given.find_last_of("\\/:") + 1);
  if (::rename(src.host.c_str(), host.c_str()) != 0) return os2::os2_error(errno);
  if (replace && host != dst.host) ::unlink(dst.host.c_str());
  os2::detail::note_entry_added(host);
  // Room is given back only when the replaced file had no other link, since otherwise its data
  // stays on disk.
  if (replace && to_st.st_nlink <= 1) os2::give_space(dst.drive, static_cast<uint64_t>(to_st.st_size));
  return NO_ERROR;
}
