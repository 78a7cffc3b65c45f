/*
 * Ends a run on the main thread: a completed run creates the desktop objects, edits CONFIG.SYS
 * only when they succeed, then closes the log. The state is checked again before each step, so a
 * run not completed by then is asked whether to remove what it copied.
 */
#include "install/finish_installation.h"

#include <string>

#include "core/messages.h"
#include "core/state.h"
#include "install/config_sys.h"
#include "install/install_log.h"
#include "install/install_thread.h"
#include "install/undo_outcome.h"
#include "install/wps_objects.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

const ULONG removal_question_style = MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE;

// Writes the closing records and closes the log before the removal, then shows every line left in
// undo_kept in one box; an empty list shows nothing.
void remove_this_run() {
  install_log_printf("<Removed>\r\n<End>\r\n");
  if (install_log_stream != nullptr) fclose(install_log_stream);
  install_log_stream = nullptr;
  reset_undo_outcome();
  remove_copied_files();
  copied_files_removed_flag = 1;
  files_done = 0;
  if (undo_kept.empty()) return;
  std::string left;
  for (const std::string& line : undo_kept) left += "\n" + line;
  message_box("Not everything could be removed:%s", left.c_str());
}

}  // namespace

void finish_installation() {
  if (installation_state == INSTALL_COMPLETED && create_wps_objects() == 0) edit_config_sys();
  // The closing record is the completed installation's last step: when it cannot be
  // written, the installation failed like at any other step.
  if (installation_state == INSTALL_COMPLETED) close_install_log();
  if (installation_state == INSTALL_COMPLETED) return;
  if (show_box("Do you wish to delete the files that were already copied?", removal_question_style) == MBID_YES)
    remove_this_run();
}
