// libFuzzer target: an arbitrary install log, read as the removal and the uninstaller
// read it: the section that counts, every section by its id, and all their records.
#include "fuzz/fuzz_machine.h"

#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "install/log_reader.h"

static void walk(const InstallLogText* log, const LogSection* section) {
  if (section->id < 0 || section->end > log->size || section->id >= section->end) __builtin_trap();
  long position = section->id;
  LogRecord record;
  while (next_log_record(log, section, &position, &record)) {
    if (record.field_count < 0 || record.field_count > LOG_FIELDS_MAX) __builtin_trap();
    if (record.text != record.line.data() || record.line.find('\n') != std::string::npos) __builtin_trap();
    for (int i = 0; i < record.field_count; i++)
      if (strchr(record.fields[i], '\r') != nullptr) __builtin_trap();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::use_temporary_machine();
  fuzz::write_machine_file(install_log_path, data, size);
  InstallLogText log;
  if (!read_install_log(install_log_path, &log)) return 0;
  LogSection section;
  if (find_current_installation(&log, &section)) walk(&log, &section);
  for (long at = 0; at < log.size; at++)
    if (find_log_section(&log, at, &section)) walk(&log, &section);
  free_install_log(&log);
  return 0;
}
