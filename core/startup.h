// Start-up services shared with the rest of the installer: the boot drive, the free
// space of a drive and the current drive and directory.
#pragma once

#include "platform/os2.h"

// The file whose presence shows that the driver architecture is already installed; its
// drive letter becomes the boot drive's at start-up.
extern char driver_marker_path[36];   // "C:\OS2\DRIVERS\VORTANE\GRAPHICS.QVD"

// Copies the default install drive root of the setup header into the install drive
// root, cut to a drive root's three characters (its letter becomes the boot drive's).
void set_install_drive_root(const char* root);

// Puts the boot drive letter into the first character of the boot drive letter, the
// install drive root, the CONFIG.SYS path, its backup path, the install log path and
// the driver marker path.
void query_boot_drive();

// Whole free megabytes of a drive (1 = A, 3 = C); 0 when the drive cannot be queried.
// Never shows a hard-error pop-up.
ULONG free_megabytes(ULONG drive);

// Makes the drive of `path` (which begins with a drive letter) current, then `path` its
// current directory. Failures are ignored.
void change_directory(const char* path);
