// The uninstaller: the installer's stub started with /U (the copy QVXUNINS.EXE that the
// installation leaves in the product directory has no payload). /S with it removes
// without any page or question and prints what was kept to standard output.
#pragma once

// Whether the command line asks for the uninstaller: /U, or the program is the copy
// QVXUNINS.EXE.
bool uninstall_requested(int argc, char** argv);

// Removes the most recent installation; returns the exit status: 0 removed, 5 failed or
// partly done (a rerun finishes), 9 nothing is installed.
int run_uninstaller(int argc, char** argv);
