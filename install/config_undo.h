// Undoing a run's CONFIG.SYS edit from its install log section: CONFIG.SYS is put back
// from the <CFSaved> backup when the edit took effect (<CFDone>, or, after a kill before
// it, CONFIG.SYS differs from the backup). Used by the removal after a failed run and by
// the uninstaller.
#pragma once

#include "install/log_reader.h"

// 0 when CONFIG.SYS is as it was before the section's edit (restored, or never
// changed) and the backup is deleted; otherwise the OS/2 error of the restoring copy,
// with the paths in `config_path` and `backup_path` (CCHMAXPATH bytes each).
unsigned long undo_config_sys_edit(const InstallLogText* log, const LogSection* section, char* config_path,
                                   char* backup_path);
