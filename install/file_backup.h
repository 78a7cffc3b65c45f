// Backups of the files an installation replaces: complete copies that keep the time
// stamp and attributes, in X:\OS2\INSTALL\QVXSAVE\ on the boot drive under numbered 8.3
// names, so that the removal after a failed run and the uninstaller can put every
// replaced file back.
#pragma once

// Copies the existing file `name` (fully qualified: `full`) to a new backup: logs
// <FileSaved>,BACKUP,FULL first (and <NewDir> for a backup directory it creates); the
// backup appears under its name only when complete. 0 when saved; 1 when not (reported:
// the file must then not be replaced).
int save_previous_version(const char* name, const char* full);
