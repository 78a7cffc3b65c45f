// The previous installation directory, from the install log: the directory of the
// qvxconf.exe named by the last qualifying "<FileInst>" line.
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "wizard/probes.h"
#include "platform/crt.h"

namespace {

const int line_buffer_size = 8196;

// Takes the directory from a qualifying line ("<FileInst>,D:\Apps\QVX\qvxconf.exe\r\n").
// A line without a comma or a backslash, or a directory that does not fit, keeps the
// current value.
void take_logged_directory(const char* line) {
  const char* path = strchr(line, ',');
  if (path == nullptr) return;
  path++;
  const char* last_backslash = strrchr(path, '\\');
  if (last_backslash == nullptr) return;
  size_t length = static_cast<size_t>(last_backslash - path);
  if (length >= sizeof initial_destination_directory) return;
  memcpy(initial_destination_directory, path, length);
  initial_destination_directory[length] = '\0';
}

}  // namespace

char* find_previous_install_dir() {
  initial_destination_directory[0] = boot_drive_letter[0];
  char* line = static_cast<char*>(malloc(line_buffer_size));
  char* kept = static_cast<char*>(malloc(line_buffer_size));
  if (line == nullptr || kept == nullptr) {
    free(line);
    free(kept);
    return initial_destination_directory;
  }
  kept[0] = '\0';
  FILE* log = fopen(install_log_path, "rb");
  if (log != nullptr) {
    while (fgets(line, line_buffer_size, log) != nullptr) {
      // A last line without a line end is cut short and does not count.
      if (line[0] == '<' && strstr(line, "qvxconf.exe") != nullptr && !feof(log)) strcpy(kept, line);
    }
    fclose(log);
    if (kept[0] != '\0') take_logged_directory(kept);
  }
  free(line);
  free(kept);
  return initial_destination_directory;
}
