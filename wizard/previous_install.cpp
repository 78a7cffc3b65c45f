// The previous installation directory, from the install log: the directory of the
// qvxconf.exe that the most recent installation still in place wrote.
#include <cstring>

#include "core/state.h"
#include "install/log_reader.h"
#include "wizard/probes.h"

namespace {

const char configuration_program[] = "qvxconf.exe";

// The length of the directory part of `path` when it names the configuration program
// (the name compared with its case), else 0.
size_t configuration_directory_length(const char* path) {
  const char* last_backslash = strrchr(path, '\\');
  if (last_backslash == nullptr || strcmp(last_backslash + 1, configuration_program) != 0) return 0;
  return static_cast<size_t>(last_backslash - path);
}

// Takes the directory of the last "<FileInst>" of the configuration program in the
// section; a directory that does not fit keeps the current value.
void take_logged_directory(const InstallLogText* log, const LogSection* section) {
  std::string directory;
  long position = section->id;
  LogRecord record;
  while (next_log_record(log, section, &position, &record)) {
    if (!log_record_is(&record, "<FileInst>", 1)) continue;
    size_t length = configuration_directory_length(record.fields[0]);
    if (length > 0) directory.assign(record.fields[0], length);
  }
  if (directory.empty() || directory.size() >= sizeof initial_destination_directory) return;
  memcpy(initial_destination_directory, directory.c_str(), directory.size() + 1);
}

}  // namespace

char* find_previous_install_dir() {
  initial_destination_directory[0] = boot_drive_letter[0];
  InstallLogText log;
  if (!read_install_log(install_log_path, &log)) return initial_destination_directory;
  LogSection section;
  if (find_current_installation(&log, &section)) take_logged_directory(&log, &section);
  free_install_log(&log);
  return initial_destination_directory;
}
