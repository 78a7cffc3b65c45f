// The install log reader. Sections are found by their "[NAME]" lines at the start of a
// line; a record counts only when its line is complete (ends with LF).
#include "install/log_reader.h"

#include "platform/crt.h"

namespace {

struct TagArity {
  const char* tag;
  int fields;
};

// Records whose last field may hold commas are split into exactly this many fields;
// any other tag keeps everything after its first comma as one field.
const TagArity tag_arities[] = {
    {"<FileSaved>", 2}, {"<FileSum>", 3}, {"<CFSaved>", 2}, {"<CFRemLine>", 2}, {"<CFAddLine>", 2},
};

int arity_of(const char* tag) {
  for (const TagArity& known : tag_arities)
    if (strcmp(known.tag, tag) == 0) return known.fields;
  return 1;
}

// The end of the line that starts at `at` (just after its LF), or -1 for a last line
// that was cut short.
long line_end(const InstallLogText* log, long at) {
  const char* lf = (const char*)memchr(log->text + at, '\n', (size_t)(log->size - at));
  return lf == nullptr ? -1 : (long)(lf - log->text) + 1;
}

bool starts_section(const InstallLogText* log, long at) { return at < log->size && log->text[at] == '['; }

// Whether the line at `at` is exactly "TAG\r\n" or "TAG,..." (a field follows).
bool line_has_tag(const InstallLogText* log, long at, long end, const char* tag) {
  size_t length = strlen(tag);
  if (end - at < (long)length || memcmp(log->text + at, tag, length) != 0) return false;
  char next = at + (long)length < end ? log->text[at + length] : '\n';
  return next == ',' || next == '\r' || next == '\n';
}

// The decimal field after "TAG," on the line at `at`, or -1.
long numeric_field(const InstallLogText* log, long at, long end, const char* tag) {
  size_t length = strlen(tag);
  if (!line_has_tag(log, at, end, tag) || log->text[at + length] != ',') return -1;
  long value = 0;
  long i = at + (long)length + 1;
  if (i >= end || log->text[i] < '0' || log->text[i] > '9') return -1;
  for (; i < end && log->text[i] >= '0' && log->text[i] <= '9'; i++) {
    if (value > (log->size + 1) / 10 + 1) return -1;  // no offset of this log is that large
    value = value * 10 + (log->text[i] - '0');
  }
  return value;
}

// Describes the section starting at `id` (a '[' line) up to the next one.
void describe_section(const InstallLogText* log, long id, LogSection* section) {
  section->id = id;
  section->installation = 0;
  section->removed = 0;
  long at = id;
  for (;;) {
    long end = line_end(log, at);
    if (end < 0) {
      section->end = log->size;
      return;
    }
    if (line_has_tag(log, at, end, "<Start>")) section->installation = 1;
    if (line_has_tag(log, at, end, "<Removed>")) section->removed = 1;
    at = end;
    if (at >= log->size || starts_section(log, at)) {
      section->end = at;
      return;
    }
  }
}

// Whether a section after `section` holds <Uninstalled>,ID naming it.
bool later_uninstall_names(const InstallLogText* log, const LogSection* section) {
  for (long at = section->end; at < log->size;) {
    long end = line_end(log, at);
    if (end < 0) return false;
    if (numeric_field(log, at, end, "<Uninstalled>") == section->id) return true;
    at = end;
  }
  return false;
}

}  // namespace

int read_install_log(const char* path, InstallLogText* log) {
  log->text = nullptr;
  log->size = 0;
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return 0;
  long size = -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    return 0;
  }
  log->text = (char*)malloc((size_t)size + 1);
  size_t got = log->text ? fread(log->text, 1, (size_t)size, file) : 0;
  fclose(file);
  if (log->text == nullptr || got != (size_t)size) {
    free_install_log(log);
    return 0;
  }
  log->text[size] = '\0';
  log->size = size;
  return 1;
}

void free_install_log(InstallLogText* log) {
  free(log->text);
  log->text = nullptr;
  log->size = 0;
}

int find_log_section(const InstallLogText* log, long id, LogSection* section) {
  if (log->text == nullptr || id < 0 || id >= log->size || !starts_section(log, id)) return 0;
  if (id > 0 && log->text[id - 1] != '\n') return 0;
  describe_section(log, id, section);
  return 1;
}

int find_current_installation(const InstallLogText* log, LogSection* section) {
  int found = 0;
  for (long at = 0; log->text != nullptr && at < log->size;) {
    LogSection candidate;
    if (starts_section(log, at)) {
      describe_section(log, at, &candidate);
      if (candidate.installation && !candidate.removed && !later_uninstall_names(log, &candidate)) {
        *section = candidate;
        found = 1;
      }
      at = candidate.end;
      continue;
    }
    long end = line_end(log, at);
    if (end < 0) break;
    at = end;
  }
  return found;
}

int next_log_record(const InstallLogText* log, const LogSection* section, long* position, LogRecord* record) {
  while (*position < section->end) {
    long at = *position;
    long end = line_end(log, at);
    if (end < 0 || end > section->end) {
      *position = section->end;
      return 0;
    }
    *position = end;
    long length = end - at - 1;
    if (length > 0 && log->text[at + length - 1] == '\r') length--;
    if (length <= 0) continue;
    char first = log->text[at];
    if (first != '<' && first != '[') continue;
    if (memchr(log->text + at, '\0', (size_t)length) != nullptr) continue;  // a zero byte: not ours
    record->line.assign(log->text + at, (size_t)length);
    char* text = record->line.data();
    record->text = text;
    record->offset = at;
    record->tag = text;
    record->field_count = 0;
    if (first == '[') return 1;
    char* comma = strchr(text, ',');
    if (comma == nullptr) return 1;
    *comma = '\0';
    int arity = arity_of(record->tag);
    char* field = comma + 1;
    for (;;) {
      record->fields[record->field_count++] = field;
      char* next = record->field_count < arity ? strchr(field, ',') : nullptr;
      if (next == nullptr) return 1;
      *next = '\0';
      field = next + 1;
    }
  }
  return 0;
}

int log_record_is(const LogRecord* record, const char* tag, int fields) {
  return strcmp(record->tag, tag) == 0 && record->field_count >= fields;
}
