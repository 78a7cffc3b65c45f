// DosSetDefaultDisk, DosSetCurrentDir and DosCreateDir.
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_fileinfo.h"
#include "platform/fault_injection.h"
#include "platform/machine.h"
#include "platform/machine_dir_index.h"
#include "platform/os2/dos_file.h"

APIRET DosSetDefaultDisk(ULONG disk) {
  // Disks are numbered from 1; 0 and anything above 26 are refused before set_current_drive sees
  // them.
  if (disk < 1 || disk > 26) return ERROR_INVALID_DRIVE;
  return os2::set_current_drive(static_cast<int>(disk));
}

APIRET DosSetCurrentDir(PCSZ dir) {
  os2::ResolvedPath path;
  APIRET rc = os2::resolve_path(dir, path);
  if (rc != NO_ERROR) return rc;
  return os2::set_current_dir(path);
}

APIRET DosCreateDir(PCSZ dir, PEAOP2 eaop) {
  os2::ResolvedPath path;
  APIRET rc = os2::resolve_path(dir, path);
  if (rc != NO_ERROR) return rc;
  if (path.exists) return ERROR_ACCESS_DENIED;  // also the root: it always exists
  if (!path.parent_exists) return ERROR_PATH_NOT_FOUND;
  if (os2::space_operation_fails()) return ERROR_DISK_FULL;
  // parent_exists is always true here, so an ENOENT from mkdir maps to ERROR_FILE_NOT_FOUND.
  if (::mkdir(path.host.c_str(), 0777) != 0) return os2::os2_error(errno, path.parent_exists);
  // The index learns of the directory only once mkdir has made it.
  os2::detail::note_entry_added(path.host);
  return NO_ERROR;
}
