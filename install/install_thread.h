// The installation thread and the removal of the files copied by an aborted run.
#pragma once

// The thread procedure (started with _beginthread when the progress page opens).
void install_thread(void* unused);

// Deletes the files that the install log lists for this run; called by the wizard after
// it has written "<Removed>\r\n<End>\r\n" and closed the install log.
void remove_copied_files();
