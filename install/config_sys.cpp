// CONFIG.SYS editing: the file is read into a line list, the add, SET and list rules of
// the setup header are applied in that order, and the changed file replaces the old one
// as one logged step (config_change.cpp). Lines the rules do not change stay byte for
// byte as they were.
#include "core/state.h"
#include "core/variables.h"
#include "install/config_change.h"
#include "install/config_lines.h"
#include "install/config_sys.h"
#include "install/text_case.h"
#include "platform/crt.h"

static ConfigFile config;                 // the config line list
static char config_file_name[16] = "";
static ConfigChanges changes;

// A new heap string: the parts joined.
static char* join(const char* a, const char* b, const char* c = "", const char* d = "") {
  size_t length = strlen(a) + strlen(b) + strlen(c) + strlen(d);
  char* text = (char*)malloc(length + 1);
  snprintf(text, length + 1, "%s%s%s%s", a, b, c, d);
  return text;
}

static void add_line(const char* text) {
  insert_config_line(&config, config.count, text, "\r\n");
  note_config_change(&changes, config.count - 1, CONFIG_LINE_ADDED, text);
}

static void replace_line(int index, const char* text) {
  note_config_change(&changes, index, CONFIG_LINE_REMOVED, config.lines[index].text);
  replace_config_line(&config, index, text);
  note_config_change(&changes, index, CONFIG_LINE_ADDED, text);
}

int read_config_sys(const char* path) {
  free_config_lines(&config);
  if (read_config_lines(path, &config) != 0) {
    config_file_name[0] = '\0';
    return 1;
  }
  snprintf(config_file_name, sizeof config_file_name, "%s", path);
  return 0;
}

void remove_equal_lines(const char* line) {
  for (int i = 0; i < config.count;) {
    if (config_line_editable(&config.lines[i]) && compare_no_case(config.lines[i].text, line) == 0) {
      note_config_change(&changes, i, CONFIG_LINE_REMOVED, config.lines[i].text);
      remove_config_line(&config, i);
    } else {
      i++;
    }
  }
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
  for (int i = 0; i < config.count && found < 0; i++)
    if (config_line_editable(&config.lines[i]) && is_set_line(config.lines[i].text, search)) found = i;

  char* line = join("SET ", name, "=", expanded);
  if (found < 0) add_line(line);
  else if (mode == 1) replace_line(found, line);
  free(line);
  free(search);
  free(expanded);
}

void append_config_value(const char* key, const char* value) {
  char* expanded = expand_variables(value);
  char* search = join(key, "=");
  size_t search_length = strlen(search);
  int found = -1, consumed = -1;
  for (int i = 0; i < config.count && found < 0; i++) {
    if (!config_line_editable(&config.lines[i]) || config.lines[i].length < search_length) continue;
    consumed = match_without_blanks(config.lines[i].text, search);
    if (consumed >= 0) found = i;
  }
  if (found < 0) {
    char* line = join(key, "=", expanded, ";");
    add_line(line);
    free(line);
  } else if (!contains_no_case(config.lines[found].text + consumed, expanded)) {
    const char* old = config.lines[found].text;
    size_t length = strlen(old);
    char* line = join(old, length > 0 && old[length - 1] == ';' ? "" : ";", expanded, ";");
    replace_line(found, line);
    free(line);
  }
  free(search);
  free(expanded);
}

int write_config_sys(const char* path) {
  int result = replace_config_sys(path, &config, &changes);
  free_config_lines(&config);
  free_config_changes(&changes);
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
    add_line(line);
    free(line);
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
  write_config_sys(config_file_name);
}
