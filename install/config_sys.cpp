// CONFIG.SYS editing: the file is read into a line list, the add, SET and list rules of
// the setup header are applied in that order, every change is logged, and the list is
// written back. The new contents are written to a file beside CONFIG.SYS first and
// replace it in one step, so the machine never lacks a complete CONFIG.SYS.
#include "core/state.h"
#include "core/variables.h"
#include "install/config_sys.h"
#include "install/install_log.h"
#include "install/text_case.h"
#include "platform/os2.h"
#include "platform/crt.h"

enum { CONFIG_READ_BUFFER = 8196 };

static char** config_lines = nullptr;  // the config line list
static int config_line_count = 0;
static int config_line_capacity = 0;
static char config_file_name[16] = "";

static void log_removed_line(const char* line) {
  install_log_printf("<CFRemLine>,%s,%s\r\n", config_file_name, line);
}

static void log_added_line(const char* line) {
  install_log_printf("<CFAddLine>,%s,%s\r\n", config_file_name, line);
}

static void append_line(char* line) {
  if (config_line_count == config_line_capacity) {
    config_line_capacity = config_line_capacity ? config_line_capacity * 2 : 64;
    config_lines = (char**)realloc(config_lines, config_line_capacity * sizeof(char*));
  }
  config_lines[config_line_count++] = line;
}

static void free_line_list() {
  for (int i = 0; i < config_line_count; i++) free(config_lines[i]);
  free(config_lines);
  config_lines = nullptr;
  config_line_count = config_line_capacity = 0;
}

// A new heap string: the parts joined.
static char* join(const char* a, const char* b, const char* c = "", const char* d = "") {
  size_t length = strlen(a) + strlen(b) + strlen(c) + strlen(d);
  char* text = (char*)malloc(length + 1);
  snprintf(text, length + 1, "%s%s%s%s", a, b, c, d);
  return text;
}

int read_config_sys(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    config_file_name[0] = '\0';
    return 1;
  }
  strncpy(config_file_name, path, sizeof config_file_name - 1);
  config_file_name[sizeof config_file_name - 1] = '\0';

  char buffer[CONFIG_READ_BUFFER];
  while (fgets(buffer, sizeof buffer, file) != nullptr) {
    // A line longer than the buffer is read on until its line end, so it stays whole.
    char* line = strdup(buffer);
    while (strchr(line, '\n') == nullptr && fgets(buffer, sizeof buffer, file) != nullptr) {
      char* longer = join(line, buffer);
      free(line);
      line = longer;
    }
    line[strcspn(line, "\r\n")] = '\0';
    append_line(line);
  }
  fclose(file);

  // The end-of-file character of an old editor is not a line.
  if (config_line_count > 0 && strcmp(config_lines[config_line_count - 1], "\x1A") == 0)
    free(config_lines[--config_line_count]);
  return 0;
}

void remove_equal_lines(const char* line) {
  int kept = 0;
  for (int i = 0; i < config_line_count; i++) {
    if (compare_no_case(config_lines[i], line) == 0) {
      log_removed_line(config_lines[i]);
      free(config_lines[i]);
    } else {
      config_lines[kept++] = config_lines[i];
    }
  }
  config_line_count = kept;
}

// Compares `search` with the characters of `text` from its start, blanks left out;
// returns the number of characters consumed on a match, or -1.
static int match_without_blanks(const char* text, const char* search) {
  size_t want = strlen(search), taken = 0;
  const char* p = text;
  while (taken < want && *p != '\0') {
    if (*p != ' ') {
      if (toupper((unsigned char)*p) != toupper((unsigned char)search[taken])) return -1;
      taken++;
    }
    p++;
  }
  return taken == want ? (int)(p - text) : -1;
}

// Whether a line is the SET line of the variable `search` ("NAME="): "SET " anywhere in
// the line, then the name and '=' with blanks left out.
static bool is_set_line(const char* line, const char* search) {
  if (strlen(line) < strlen(search)) return false;
  for (const char* p = line; *p != '\0'; p++) {
    if (toupper((unsigned char)p[0]) == 'S' && toupper((unsigned char)p[1]) == 'E' &&
        toupper((unsigned char)p[2]) == 'T' && p[3] == ' ')
      return match_without_blanks(p + 4, search) >= 0;
  }
  return false;
}

void set_config_variable(const char* name, const char* value, int mode) {
  char* expanded = expand_variables(value);
  char* search = join(name, "=");
  int found = -1;
  for (int i = 0; i < config_line_count && found < 0; i++)
    if (is_set_line(config_lines[i], search)) found = i;

  if (found < 0) {
    char* line = join("SET ", name, "=", expanded);
    append_line(line);
    log_added_line(line);
  } else if (mode == 1) {
    log_removed_line(config_lines[found]);
    free(config_lines[found]);
    config_lines[found] = join("SET ", name, "=", expanded);
    log_added_line(config_lines[found]);
  }
  free(search);
  free(expanded);
}

void append_config_value(const char* key, const char* value) {
  char* expanded = expand_variables(value);
  char* search = join(key, "=");
  size_t search_length = strlen(search);
  for (int i = 0; i < config_line_count; i++) {
    char* line = config_lines[i];
    if (strlen(line) < search_length) continue;
    int consumed = match_without_blanks(line, search);
    if (consumed < 0) continue;

    if (!contains_no_case(line + consumed, expanded)) {
      log_removed_line(line);
      size_t length = strlen(line);
      const char* separator = length > 0 && line[length - 1] == ';' ? "" : ";";
      config_lines[i] = join(line, separator, expanded, ";");
      free(line);
      log_added_line(config_lines[i]);
    }
    free(search);
    free(expanded);
    return;
  }
  char* line = join(key, "=", expanded, ";");
  append_line(line);
  log_added_line(line);
  free(search);
  free(expanded);
}

// The file written beside CONFIG.SYS before it replaces it: the same name with the
// extension "$$$".
static void temporary_name(const char* path, char* out, size_t size) {
  snprintf(out, size, "%s", path);
  char* dot = strrchr(out, '.');
  char* slash = strrchr(out, '\\');
  if (dot != nullptr && (slash == nullptr || dot > slash)) *dot = '\0';
  strncat(out, ".$$$", size - strlen(out) - 1);
}

int write_config_sys(const char* path) {
  // A read-only CONFIG.SYS stays as it is: deleting it would fail on OS/2.
  FILESTATUS3 status;
  if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
      (status.attrFile & FILE_READONLY) != 0) {
    free_line_list();
    return 1;
  }
  char temporary[64];
  temporary_name(path, temporary, sizeof temporary);
  FILE* file = fopen(temporary, "wb");
  if (file == nullptr) {
    free_line_list();
    return 1;
  }
  bool written = true;
  for (int i = 0; i < config_line_count; i++) {
    if (fputs(config_lines[i], file) == EOF || fputs("\r\n", file) == EOF) written = false;
  }
  free_line_list();
  if (fclose(file) != 0) written = false;

  // Only a complete new file replaces the old one, and in one step: DosCopy puts a
  // replaced target in place only when it is whole.
  int result = written && DosCopy(temporary, path, DCPY_EXISTING) == NO_ERROR ? 0 : 1;
  remove(temporary);
  return result;
}

// Splits a field into its comma-separated items (in place in `copy`); returns the count.
static int split_items(char* copy, char*** items) {
  int count = 1;
  for (char* p = copy; *p; p++)
    if (*p == ',') count++;
  *items = (char**)malloc(count * sizeof(char*));
  int n = 0;
  (*items)[n++] = copy;
  for (char* p = copy; *p; p++) {
    if (*p == ',') {
      *p = '\0';
      (*items)[n++] = p + 1;
    }
  }
  return count;
}

static void apply_add_list(const char* field) {
  char* copy = strdup(field);
  char** items;
  int count = split_items(copy, &items);
  for (int i = 0; i < count; i++) {
    // The final item only counts when it is not empty; items between commas always do.
    if (i == count - 1 && items[i][0] == '\0') break;
    char* line = expand_variables(items[i]);
    remove_equal_lines(line);
    append_line(line);
    log_added_line(line);
  }
  free(items);
  free(copy);
}

// Applies the groups of `size` items of a rule field; a trailing incomplete group has
// no defined meaning and is ignored.
static void apply_rule_groups(const char* field, int size) {
  char* copy = strdup(field);
  char** items;
  int count = split_items(copy, &items);
  for (int i = 0; i + size <= count; i += size) {
    if (size == 3)
      set_config_variable(items[i], items[i + 1], items[i + 2][0] == '1' ? 1 : 0);
    else
      append_config_value(items[i], items[i + 1]);
  }
  free(items);
  free(copy);
}

void edit_config_sys() {
  if (read_config_sys(config_sys_path) != 0) return;
  if (config_sys_add_list != nullptr && config_sys_add_list[0] != '\0')
    apply_add_list(config_sys_add_list);
  if (config_sys_triple_list != nullptr && config_sys_triple_list[0] != '\0')
    apply_rule_groups(config_sys_triple_list, 3);
  if (config_sys_pair_list != nullptr && config_sys_pair_list[0] != '\0')
    apply_rule_groups(config_sys_pair_list, 2);
  write_config_sys(config_sys_path);
}
