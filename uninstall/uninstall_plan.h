// What the uninstaller undoes: the records of the most recent installation section of
// the install log that was not removed, and what an interrupted earlier uninstallation
// of that section already did.
#pragma once

#include <string>
#include <vector>

#include "install/undo_changes.h"

struct UndoFile {
  std::string path;
  std::string backup;        // its previous version (<FileSaved>), "" when it was new
  bool summed = false;       // completed: size and CRC of <FileSum> are known
  unsigned long size = 0;
  unsigned long crc = 0;     // CRC-32 as zlib counts it
};

struct UninstallPlan {
  long section_id = -1;
  std::string product_name, product_version;
  std::string product_directory;
  std::vector<UndoFile> files;              // in the order first installed
  std::vector<std::string> new_dirs;        // outermost first
  std::vector<ConfigEdit> config_edits;
  std::vector<std::string> wps_new_ids;
  // Left by an interrupted uninstallation of the same section.
  std::vector<std::string> restored_files;  // <FileRestored>
  ConfigUndoProgress config_undo;           // <CFSaved> and <CFDone> of the uninstallation
  bool log_needs_line_end = false;          // the log ends in a record cut by a kill
};

extern UninstallPlan uninstall_plan;

enum { PLAN_READY = 0, PLAN_NOTHING_INSTALLED = 1, PLAN_LOG_UNREADABLE = 2 };

// Reads the install log into the plan: PLAN_READY, PLAN_NOTHING_INSTALLED (no
// installation section that is not removed) or PLAN_LOG_UNREADABLE.
int read_uninstall_plan();

// Whether `path` names the uninstaller's own copy (its last component).
bool is_uninstaller_copy(const std::string& path);
