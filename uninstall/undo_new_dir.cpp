// Directories that the installation created.
#include "install/install_log.h"
#include "uninstall/uninstall_outcome.h"
#include "uninstall/undo_steps.h"
#include "platform/os2.h"
#include "platform/crt.h"

// The step does nothing when the path cannot be queried, for instance after an earlier run removed
// it.
void undo_new_dir(const std::string& directory) {
  FILESTATUS3 status;
  if (DosQueryPathInfo(directory.c_str(), FIL_STANDARD, &status, sizeof status) != NO_ERROR) return;
  // Any rmdir failure counts as a kept directory, not as a failure.
  if (rmdir(directory.c_str()) != 0) {
    report_kept("%s: not empty, kept", directory.c_str());
    return;
  }
  // The directory is logged only once it is really gone.
  install_log_printf("<DirGone>,%s\r\n", directory.c_str());
}
