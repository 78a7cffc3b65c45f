// What the uninstaller undoes: the records of the most recent installation section of
// the install log that was not removed, and what an interrupted earlier uninstallation
// of that section already did.
#pragma once

#include <string>
#include <vector>

struct UndoFile {
  std::string path;
  std::string backup;        // its previous version (<FileSaved>), "" when it was new
  bool summed = false;       // completed: size and CRC of <FileSum> are known
  unsigned long size = 0;
  unsigned long crc = 0;     // CRC-32 as zlib counts it
};

// One line change of CONFIG.SYS: the line that stood (removed) or stands (added) at
// `index` of the line list when the installation made the change.
struct ConfigChange {
  long index = 0;
  bool added = false;
  std::string line;
};

struct ConfigEdit {
  std::string config_path;
  std::string backup;        // CONFIG.SYS as it stood before the installation's edit
  bool done = false;         // <CFDone> was written
  std::vector<ConfigChange> changes;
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
  std::string config_undo_backup;           // <CFSaved> of the uninstallation
  bool config_undo_done = false;            // its <CFDone>
  bool log_needs_line_end = false;          // the log ends in a record cut by a kill
};

extern UninstallPlan uninstall_plan;

enum { PLAN_READY = 0, PLAN_NOTHING_INSTALLED = 1, PLAN_LOG_UNREADABLE = 2 };

// Reads the install log into the plan: PLAN_READY, PLAN_NOTHING_INSTALLED (no
// installation section that is not removed) or PLAN_LOG_UNREADABLE.
int read_uninstall_plan();

// Whether `path` names the uninstaller's own copy (its last component).
bool is_uninstaller_copy(const std::string& path);
