// The replacement of CONFIG.SYS as one logged step: its previous version backed up
// below QVXSAVE (<CFSaved>), every changed line recorded (<CFIndex> with <CFRemLine> or
// <CFAddLine>), the new file written beside it under a fixed name and put in its place
// in one step, then <CFDone>. A failure at any point is reported once and leaves
// CONFIG.SYS whole: the old file, or the new one when only <CFDone> is missing.
#pragma once

#include "install/config_lines.h"

enum { CONFIG_LINE_REMOVED, CONFIG_LINE_ADDED };

struct ConfigChange {
  int index;  // where the line stood (removed) or stands (added) at that moment
  int kind;
  char* text;
};

struct ConfigChanges {
  ConfigChange* items;
  int count;
  int capacity;
};

void note_config_change(ConfigChanges* changes, int index, int kind, const char* text);
void free_config_changes(ConfigChanges* changes);

// Puts `file` in the place of CONFIG.SYS at `path` when there are changes: 0 when done
// (or nothing changed), 1 after a reported failure (the installation has failed).
int replace_config_sys(const char* path, const ConfigFile* file, const ConfigChanges* changes);

// CONFIG.QVX keeps the CONFIG.SYS of before the first installation: made only when it
// does not exist yet, and then logged as a file of this run (<FileInst>, <FileSum>) so
// that the removal and the uninstaller take it away. A copy that fails is reported.
void keep_first_config_backup();
