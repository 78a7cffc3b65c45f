// The uninstaller that a completed installation leaves behind: the stub without its
// payload as QVXUNINS.EXE in the product directory, and a program object for it in the
// product's folder. Both are logged like every file and object of the installation,
// so that the uninstaller removes them too (its own copy last).
#pragma once

#include <cstddef>

// "QVXUNINS.EXE": starting a program of this name is starting the uninstaller.
extern const char uninstaller_file_name[];

// "%USERPATH%\QVXUNINS.EXE".
void uninstaller_copy_path(char* out, size_t size);

// Writes the copy beside its target and puts it in place when complete, after backing
// up a copy of an earlier installation; logged <FileInst>, <FileSum>. A failure is
// reported once and fails the installation. Runs on the installation thread after the
// packages were unpacked.
void place_uninstaller_copy();

// The fields of the uninstaller's program object as the WPS program list gives them
// (title, program file, icon file, location, object id, setup string): the product's
// folder is the first folder of the setup header, else the desktop. False when the copy
// is not in place (nothing to make an object for).
struct UninstallerObject {
  char title[64];
  char program[400 + 16];
  char icon[1];
  char location[128];
  char object_id[32];
  char setup[1];
  char* fields[6];
};
bool describe_uninstaller_object(UninstallerObject* object);
