// The install log read for the uninstaller: the most recent installation section that
// is not removed, and the progress records of earlier uninstallations of it that did
// not finish.
#include "uninstall/uninstall_plan.h"

#include "core/state.h"
#include "install/log_reader.h"
#include "install/text_case.h"
#include "install/uninstaller_copy.h"
#include "install/file_ops.h"
#include "platform/crt.h"

UninstallPlan uninstall_plan;

namespace {

// Paths match case-insensitively. A path not seen before is appended, so files keep the order of
// their first record.
UndoFile& file_entry(const char* path) {
  for (UndoFile& file : uninstall_plan.files)
    if (compare_no_case(file.path.c_str(), path) == 0) return file;
  uninstall_plan.files.push_back(UndoFile{});
  uninstall_plan.files.back().path = path;
  return uninstall_plan.files.back();
}

void take_installation_record(const LogRecord& record) {
  const char* const* f = record.fields;
  if (log_record_is(&record, "<Version>", 1) && uninstall_plan.product_version.empty()) {
    // Only the first <Version> record counts.
    uninstall_plan.product_version = f[0];
  } else if (log_record_is(&record, "<NewDir>", 1)) {
    uninstall_plan.new_dirs.push_back(f[0]);
  } else if (log_record_is(&record, "<FileInst>", 1)) {
    file_entry(f[0]);
  } else if (log_record_is(&record, "<FileSaved>", 2)) {
    // <FileSaved> carries the backup first and the installed path second.
    UndoFile& file = file_entry(f[1]);
    // A file replaced twice in one run: the first backup holds the version of before.
    if (file.backup.empty()) file.backup = f[0];
  } else if (log_record_is(&record, "<FileSum>", 3)) {
    // Example: "<FileSum>,1024,1A2B3C4D,C:\X\A.DLL" gives size 1024 (decimal) and crc 0x1A2B3C4D
    // (hex) for C:\X\A.DLL.
    UndoFile& file = file_entry(f[2]);
    file.summed = true;
    file.size = strtoul(f[0], nullptr, 10);
    file.crc = strtoul(f[1], nullptr, 16);
  } else if (log_record_is(&record, "<WPSNew>", 1)) {
    uninstall_plan.wps_new_ids.push_back(f[0]);
  }
}

void read_installation(const InstallLogText* log, const LogSection* section) {
  LogRecord record;
  // The section's id is also the position where reading of the section starts.
  long position = section->id;
  ConfigEditReader config;
  while (next_log_record(log, section, &position, &record)) {
    // A header line names the product with the text between '[' and the first ']'; "[Demo]" gives
    // "Demo". Without a ']' the rest of the tag is the name.
    if (record.tag[0] == '[') {
      const char* close = strchr(record.tag, ']');
      uninstall_plan.product_name.assign(record.tag + 1, close ? size_t(close - record.tag - 1) : strlen(record.tag + 1));
      continue;
    }
    // Every record goes to both readers. The CONFIG.SYS edits gather in config and are copied to
    // the plan once the section ends.
    take_config_record(&config, record);
    take_installation_record(record);
  }
  uninstall_plan.config_edits = config.edits;
}

// Progress records of every uninstallation section of this installation.
void read_earlier_uninstallations(const InstallLogText* log) {
  // This section spans the whole log text, so the records of every section are read.
  LogSection whole = {0, log->size, 0, 0};
  LogRecord record;
  long position = 0;
  bool ours = false;
  while (next_log_record(log, &whole, &position, &record)) {
    const char* const* f = record.fields;
    // A header ends the claim of the section before it. "<Uninstall>,ID" claims the records that
    // follow when ID equals section_id, for example "<Uninstall>,120" with section_id 120.
    // Unclaimed records are skipped. Restored files from several runs add up, and the last
    // <CFSaved> wins.
    if (record.tag[0] == '[') ours = false;
    else if (log_record_is(&record, "<Uninstall>", 1)) ours = strtol(f[0], nullptr, 10) == uninstall_plan.section_id;
    else if (!ours) continue;
    else if (log_record_is(&record, "<FileRestored>", 1)) uninstall_plan.restored_files.push_back(f[0]);
    else if (log_record_is(&record, "<CFSaved>", 2)) uninstall_plan.config_undo.backup = f[0];
    else if (log_record_is(&record, "<CFDone>", 1)) uninstall_plan.config_undo.done = true;
  }
}

// The directory that holds the uninstaller's copy, else the first installed file.
std::string product_directory() {
  // The first file is chosen, and any uninstaller copy replaces it. "C:\APP\QVXUNINS.EXE" gives
  // "C:\APP". A path without '\' is returned whole, and no files gives "".
  std::string chosen;
  for (const UndoFile& file : uninstall_plan.files)
    if (chosen.empty() || is_uninstaller_copy(file.path)) chosen = file.path;
  size_t slash = chosen.find_last_of('\\');
  return slash == std::string::npos ? chosen : chosen.substr(0, slash);
}

}  // namespace

bool is_uninstaller_copy(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return compare_no_case(path.c_str() + (slash == std::string::npos ? 0 : slash + 1), uninstaller_file_name) == 0;
}

int read_uninstall_plan() {
  // The reset lets a second read start from an empty plan.
  uninstall_plan = UninstallPlan{};
  InstallLogText log;
  if (!read_install_log(install_log_path, &log))
    return file_exists(install_log_path) ? PLAN_LOG_UNREADABLE : PLAN_NOTHING_INSTALLED;
  LogSection section;
  int found = find_current_installation(&log, &section);
  if (found) {
    uninstall_plan.section_id = section.id;
    // When the last byte is not '\n', the last record was cut off.
    uninstall_plan.log_needs_line_end = log.size > 0 && log.text[log.size - 1] != '\n';
    read_installation(&log, &section);
    // This needs section_id, which is set above.
    read_earlier_uninstallations(&log);
    // This runs after the files are read, because the directory is taken from them.
    uninstall_plan.product_directory = product_directory();
  }
  // The log text is freed whether or not a section was found.
  free_install_log(&log);
  return found ? PLAN_READY : PLAN_NOTHING_INSTALLED;
}
