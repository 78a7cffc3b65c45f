// The steps of an uninstallation, one record of the plan each. Every step looks at the
// machine before it acts, so that it can run again after a kill at any moment.
#pragma once

#include "uninstall/uninstall_plan.h"

// A created file deleted when unchanged, a replaced file given back its previous version,
// a file the user changed kept and listed.
void undo_file(const UndoFile& file);

// CONFIG.SYS given back as it stood before the installation's edit, where its lines are
// still what the installation wrote; the new file replaces the old in one step, after the
// old one was backed up.
void undo_config_edit(const ConfigEdit& edit);

// A Workplace Shell object that the installation created, destroyed; gone already is fine.
void undo_wps_object(const std::string& object_id);

// A directory that the installation created, removed when empty.
void undo_new_dir(const std::string& directory);
