// Small looks at the running system that the wizard takes at fixed points.
#pragma once

// The directory of the most recently installed qvxconf.exe according to the install
// log, else "C:\QVX" on the boot drive (or what an earlier call found). Returns the
// initial destination directory of the installer state.
char* find_previous_install_dir();

// 1 when a module named "QVXPMI.DLL" is loaded anywhere in the system, else 0.
int driver_module_loaded();

// Restarts the machine through \DEV\DOS$; returns only when that device is missing.
void reboot_system();
