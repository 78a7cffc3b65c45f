/*
 * Reads CONFIG.SYS into a growable array of heap line copies, lets callers insert, remove and
 * replace lines by index, and writes the array back. Reading splits at each LF and strips trailing
 * ^Z characters into a count; writing emits each line's bytes, its stored ending and then that
 * many ^Z characters, so an unedited list reproduces the file.
 */
#include "install/config_lines.h"

#include "platform/crt.h"

static char* copy_bytes(const char* bytes, size_t length) {
  char* text = (char*)malloc(length + 1);
  memcpy(text, bytes, length);
  // The terminator keeps text usable as a C string; length, not the terminator, marks the end when
  // a zero byte lies inside.
  text[length] = '\0';
  return text;
}

static void make_room(ConfigFile* file) {
  if (file->count < file->capacity) return;
  file->capacity = file->capacity ? file->capacity * 2 : 64;
  file->lines = (ConfigLine*)realloc(file->lines, size_t(file->capacity) * sizeof(ConfigLine));
}

static void insert_bytes(ConfigFile* file, int index, const char* bytes, size_t length, const char* ending) {
  make_room(file);
  // Moves lines index..count-1 up by one place; index equal to count appends.
  memmove(file->lines + index + 1, file->lines + index, size_t(file->count - index) * sizeof(ConfigLine));
  file->lines[index] = ConfigLine{copy_bytes(bytes, length), length, ending};
  file->count++;
}

// The whole file in one heap block, or null.
static char* read_whole_file(const char* path, size_t* size) {
  FILE* in = fopen(path, "rb");
  if (in == nullptr) return nullptr;
  size_t capacity = 8192, used = 0;
  char* data = (char*)malloc(capacity);
  for (;;) {
    size_t got = fread(data + used, 1, capacity - used, in);
    used += got;
    // Only a completely filled buffer can mean more data: a 10000-byte file fills 8192 bytes,
    // grows to 16384, then reads 1808 and stops.
    if (used < capacity) break;
    capacity *= 2;
    data = (char*)realloc(data, capacity);
  }
  bool failed = ferror(in) != 0;
  fclose(in);
  if (failed) {
    free(data);
    return nullptr;
  }
  *size = used;
  return data;
}

int read_config_lines(const char* path, ConfigFile* file) {
  *file = ConfigFile{nullptr, 0, 0, 0};
  size_t size = 0;
  char* data = read_whole_file(path, &size);
  if (data == nullptr) return 1;
  // A file ending in B followed by two ^Z gives eof_marks 2 and a last line B with an empty
  // ending.
  while (size > 0 && data[size - 1] == '\x1A') {
    size--;
    file->eof_marks++;
  }
  size_t start = 0;
  while (start < size) {
    const char* lf = (const char*)memchr(data + start, '\n', size - start);
    if (lf == nullptr) {
      insert_bytes(file, file->count, data + start, size - start, "");
      break;
    }
    size_t end = size_t(lf - data);
    // Only a CR directly before the LF belongs to the ending; any other CR stays in the text.
    bool crlf = end > start && data[end - 1] == '\r';
    insert_bytes(file, file->count, data + start, end - start - (crlf ? 1 : 0), crlf ? "\r\n" : "\n");
    start = end + 1;
  }
  free(data);
  return 0;
}

int write_config_lines(const char* path, const ConfigFile* file) {
  // Cleared so a nonzero errno after a failure comes from this write; EIO is used when the runtime
  // sets none.
  errno = 0;
  FILE* out = fopen(path, "wb");
  if (out == nullptr) return errno != 0 ? errno : EIO;
  bool written = true;
  for (int i = 0; i < file->count && written; i++) {
    const ConfigLine& line = file->lines[i];
    // A line without a line end that is no longer the last one gets one.
    const char* ending = line.ending[0] == '\0' && i + 1 < file->count ? "\r\n" : line.ending;
    written = fwrite(line.text, 1, line.length, out) == line.length && fputs(ending, out) != EOF;
  }
  for (size_t i = 0; i < file->eof_marks && written; i++) written = fputc('\x1A', out) != EOF;
  int error_number = written ? 0 : (errno != 0 ? errno : EIO);
  // A close failure counts only when no earlier write failed, since buffered bytes can first fail
  // here.
  if (fclose(out) != 0 && error_number == 0) error_number = errno != 0 ? errno : EIO;
  return error_number;
}

void free_config_lines(ConfigFile* file) {
  for (int i = 0; i < file->count; i++) free(file->lines[i].text);
  free(file->lines);
  *file = ConfigFile{nullptr, 0, 0, 0};
}

void insert_config_line(ConfigFile* file, int index, const char* text, const char* ending) {
  insert_bytes(file, index, text, strlen(text), ending);
}

void remove_config_line(ConfigFile* file, int index) {
  free(file->lines[index].text);
  memmove(file->lines + index, file->lines + index + 1, size_t(file->count - index - 1) * sizeof(ConfigLine));
  file->count--;
}

void replace_config_line(ConfigFile* file, int index, const char* text) {
  ConfigLine& line = file->lines[index];
  free(line.text);
  line.length = strlen(text);
  line.text = copy_bytes(text, line.length);
}

bool config_line_editable(const ConfigLine* line) {
  // strlen equal to length means no zero byte lies inside the line.
  return strlen(line->text) == line->length && strpbrk(line->text, "\r\x1A") == nullptr;
}
