// Undoing an installation's CONFIG.SYS edits and Workplace Shell objects, from the
// records of its install log section: shared by the removal after a failed or aborted
// installation and by the uninstaller. Every step looks at the machine before it acts,
// so that it can run again after a kill at any moment; what it cannot undo is told
// through install/undo_outcome.h.
#pragma once

#include <string>
#include <vector>

#include "install/log_reader.h"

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

// The CONFIG.SYS edits of a section, taken record by record: <CFSaved> begins an edit,
// <CFIndex> and the line change after it (one write) add a change, <CFDone> ends it.
struct ConfigEditReader {
  std::vector<ConfigEdit> edits;
  long pending_index = -1;  // the <CFIndex> just read, else -1
};
void take_config_record(ConfigEditReader* reader, const LogRecord& record);

// What an earlier, interrupted undo of the same section did to CONFIG.SYS: its own
// <CFSaved> backup ("" when none) and whether its <CFDone> was written.
struct ConfigUndoProgress {
  std::string backup;
  bool done = false;
};

// CONFIG.SYS given back as it stood before the installation's edit, where its lines are
// still what the installation wrote; the new file replaces the old in one step, after the
// old one was backed up (named after `section_id`, the section undone).
void undo_config_edit(const ConfigEdit& edit, const ConfigUndoProgress& earlier, long section_id);

// A Workplace Shell object that the installation created, destroyed; gone already is fine.
void undo_wps_object(const std::string& object_id);
