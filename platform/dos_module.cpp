// DosQueryModuleHandle and DosReplaceModule over the machine's loaded modules.
#include "platform/machine.h"
#include "platform/os2/dos_file.h"

APIRET DosQueryModuleHandle(PCSZ name, PHMODULE module) {
  if (module == nullptr) return ERROR_INVALID_PARAMETER;
  *module = os2::module_handle(name);
  return *module != 0 ? NO_ERROR : ERROR_MOD_NOT_FOUND;
}

APIRET DosReplaceModule(PCSZ old_module, PCSZ new_module, PCSZ backup_module) {
  os2::ResolvedPath old_path;
  APIRET rc = os2::resolve_path(old_module, old_path);
  if (rc != NO_ERROR) return rc;
  if (!old_path.exists) return old_path.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  if (!os2::release_module_file(old_path.os2)) return ERROR_MOD_NOT_FOUND;
  // The module stays loaded from memory; its file is now free to be replaced.
  if (backup_module != nullptr && (rc = DosCopy(old_module, backup_module, DCPY_EXISTING)) != NO_ERROR) return rc;
  if (new_module != nullptr) return DosCopy(new_module, old_module, DCPY_EXISTING);
  return NO_ERROR;
}
