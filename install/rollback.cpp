// The removal of what a failed or aborted run changed, driven by its own section of the
// install log and nothing else: replaced files come back from their backups, created
// files and the temporaries a cut-short write left are deleted, and created directories
// go when they are empty; CONFIG.SYS is given back as it stood before this run's edit
// and the desktop objects this run made are destroyed, by the uninstaller's own steps.
// The records are undone from last to first, so directories are removed deepest first
// and after the files in them.
#include <set>
#include <string>
#include <vector>

#include "core/state.h"
#include "install/file_ops.h"
#include "install/file_output.h"
#include "install/install_thread.h"
#include "install/log_reader.h"
#include "install/log_section.h"
#include "install/text_case.h"
#include "install/undo_changes.h"
#include "install/undo_outcome.h"
#include "platform/os2.h"
#include "platform/crt.h"

// Paths of the log compared as the file system compares them.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return compare_no_case(a.c_str(), b.c_str()) < 0; }
};

static void delete_temporary(const char* path, const char* suffix) {
  std::string temporary = std::string(path) + suffix;
  delete_file(temporary.c_str());
}

// Puts a backup back in place of the file it was taken from, with its time stamp and
// attributes. A backup that is not there was never complete, so the file was never
// changed.
static void restore_backup(const char* backup, const char* path) {
  delete_temporary(backup, DOSCOPY_TEMP_SUFFIX);
  if (file_exists(backup)) move_back(backup, path);
}

// A directory of this run may be a drive's current directory (the setup command file's
// is), and a current directory cannot be removed: every drive the run wrote to has its
// root made current first.
static void leave_run_directories() {
  for (char drive : {install_drive_root[0], user_path[0], boot_drive_letter[0]}) {
    char root[] = "C:\\";
    root[0] = drive;
    DosSetCurrentDir(root);
  }
}

static void report_progress() {
  files_done--;
  WinSendMsg(current_page_window, WM_USER, 0, 0);
}

void remove_copied_files() {
  install_log_closed_flag = 1;
  InstallLogText log;
  LogSection section;
  if (!read_install_log(install_log_path, &log)) return;
  if (!find_log_section(&log, install_log_section_id, &section)) {
    free_install_log(&log);
    return;
  }

  leave_run_directories();

  // A <FileInst> that follows a <FileSaved> of its path replaced a file: its backup
  // undoes it. Any other one created its file.
  std::vector<long> offsets;
  std::set<std::string, NoCaseLess> saved;
  std::set<long> replacing;
  ConfigEditReader config;
  std::vector<std::string> new_objects;
  LogRecord record;
  long position = section.id;
  while (next_log_record(&log, &section, &position, &record)) {
    offsets.push_back(record.offset);
    take_config_record(&config, record);
    if (log_record_is(&record, "<WPSNew>", 1)) new_objects.push_back(record.fields[0]);
    if (log_record_is(&record, "<FileSaved>", 2)) saved.insert(record.fields[1]);
    if (log_record_is(&record, "<FileInst>", 1) && saved.erase(record.fields[0]) > 0)
      replacing.insert(record.offset);
  }

  // The completion step came last: its objects and CONFIG.SYS go first, and with them
  // the backups that kept the directory of backups from being removed.
  for (size_t i = new_objects.size(); i-- > 0;) undo_wps_object(new_objects[i]);
  for (size_t i = config.edits.size(); i-- > 0;) undo_config_edit(config.edits[i], ConfigUndoProgress{}, section.id);
  for (size_t i = offsets.size(); i-- > 0;) {
    position = offsets[i];
    if (!next_log_record(&log, &section, &position, &record)) continue;
    if (log_record_is(&record, "<FileSaved>", 2)) {
      restore_backup(record.fields[0], record.fields[1]);
    } else if (log_record_is(&record, "<FileInst>", 1)) {
      const char* path = record.fields[0];
      delete_temporary(path, UNPACK_TEMP_SUFFIX);
      if (replacing.count(record.offset) == 0) delete_file(path);
      report_progress();
    } else if (log_record_is(&record, "<NewDir>", 1)) {
      rmdir(record.fields[0]);
    }
  }
  free_install_log(&log);
}
