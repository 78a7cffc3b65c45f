// The steps of an uninstallation, one record of the plan each. Every step looks at the
// machine before it acts, so that it can run again after a kill at any moment. The
// CONFIG.SYS and Workplace Shell steps are the removal's too: install/undo_changes.h.
#pragma once

#include "uninstall/uninstall_plan.h"

// A created file deleted when unchanged, a replaced file given back its previous version,
// a file the user changed kept and listed.
void undo_file(const UndoFile& file);

// A directory that the installation created, removed when empty.
void undo_new_dir(const std::string& directory);
