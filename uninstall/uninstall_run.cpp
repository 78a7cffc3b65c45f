// The uninstallation's steps in order, inside a section of its own in the install log:
// "[NAME]", "<Version>", "<Uninstall>,ID", the steps' records, and "<Uninstalled>,ID"
// with "<End>" only when nothing remains to be done, so that a rerun after a kill or a
// failure takes up the same installation again.
#include "uninstall/uninstall_run.h"

#include "core/startup.h"
#include "core/state.h"
#include "install/install_log.h"
#include "uninstall/uninstall_outcome.h"
#include "uninstall/uninstall_plan.h"
#include "install/undo_changes.h"
#include "uninstall/undo_steps.h"
#include "platform/crt.h"

int uninstall_exit_status = UNINSTALL_REMOVED;

namespace {

int count_steps() {
  const UninstallPlan& plan = uninstall_plan;
  return int(plan.files.size() + plan.config_edits.size() + plan.wps_new_ids.size() + plan.new_dirs.size());
}

void undo_files(bool own_copy) {
  for (const UndoFile& file : uninstall_plan.files) {
    if (is_uninstaller_copy(file.path) != own_copy) continue;
    uninstall_progress(file.path.c_str());
    undo_file(file);
  }
}

// Opens the log for the section; a record cut by a kill is closed first so that the
// section header starts a line of its own.
bool open_log() {
  install_log_stream = fopen(install_log_path, "ab");
  if (install_log_stream == nullptr) return false;
  if (uninstall_plan.log_needs_line_end) install_log_printf("\r\n");
  install_log_printf("[%s]\r\n<Version>,%s\r\n<Uninstall>,%ld\r\n", uninstall_plan.product_name.c_str(),
                     uninstall_plan.product_version.c_str(), uninstall_plan.section_id);
  return true;
}

}  // namespace

int perform_uninstall() {
  reset_uninstall_outcome();
  if (!open_log()) {
    report_failure("%s: could not be opened (%s), nothing was removed", install_log_path, strerror(errno));
    return UNINSTALL_FAILED;
  }
  // The directories to remove must not be anyone's current directory.
  char root[] = "C:\\";
  root[0] = boot_drive_letter[0];
  change_directory(root);
  uninstall_steps_total = count_steps();

  undo_files(false);
  for (const ConfigEdit& edit : uninstall_plan.config_edits) {
    uninstall_progress(edit.config_path.c_str());
    undo_config_edit(edit, uninstall_plan.config_undo, uninstall_plan.section_id);
  }
  for (size_t i = uninstall_plan.wps_new_ids.size(); i-- > 0;) {
    uninstall_progress(uninstall_plan.wps_new_ids[i].c_str());
    undo_wps_object(uninstall_plan.wps_new_ids[i]);
  }
  // The running uninstaller's own copy goes last, before the directory that holds it.
  undo_files(true);
  for (size_t i = uninstall_plan.new_dirs.size(); i-- > 0;) {
    uninstall_progress(uninstall_plan.new_dirs[i].c_str());
    undo_new_dir(uninstall_plan.new_dirs[i]);
  }

  if (undo_failures == 0) install_log_printf("<Uninstalled>,%ld\r\n", uninstall_plan.section_id);
  install_log_printf("<End>\r\n");
  bool log_written = ferror(install_log_stream) == 0;
  if (fclose(install_log_stream) != 0) log_written = false;
  install_log_stream = nullptr;
  if (!log_written) report_failure("%s: could not be written completely", install_log_path);
  return undo_failures == 0 ? UNINSTALL_REMOVED : UNINSTALL_FAILED;
}

void uninstall_thread(void*) {
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);
  uninstall_exit_status = perform_uninstall();
  WinSendMsg(current_page_window, WM_USER + 1, 0, 0);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
