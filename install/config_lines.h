// CONFIG.SYS as a list of lines that gives the file back byte for byte: each line keeps
// its own line end (CR LF, LF or none for a last line without one), lone CRs and zero
// bytes stay inside their line, and end-of-file characters (^Z) at the very end stay at
// the end. Lines that the rules add end with CR LF.
#pragma once

#include <cstddef>

struct ConfigLine {
  char* text;          // heap, zero-terminated; may hold zero bytes before `length`
  size_t length;
  const char* ending;  // "\r\n", "\n" or "" (a last line without a line end)
};

struct ConfigFile {
  ConfigLine* lines;
  int count;
  int capacity;
  size_t eof_marks;    // ^Z characters that end the file
};

// 0 when `path` was read into `file`, 1 when it cannot be opened or read.
int read_config_lines(const char* path, ConfigFile* file);
// Writes the lines to a new file `path`; 0 when the whole file is written, otherwise
// the C runtime's errno of the failure.
int write_config_lines(const char* path, const ConfigFile* file);
void free_config_lines(ConfigFile* file);

// Inserts a copy of `text` as line `index` with the given line end.
void insert_config_line(ConfigFile* file, int index, const char* text, const char* ending);
void remove_config_line(ConfigFile* file, int index);
// Replaces the text of line `index`; the line keeps its line end.
void replace_config_line(ConfigFile* file, int index, const char* text);

// Whether the rules may look at and change a line: one that holds a zero byte, a CR or
// a ^Z is kept as it is (the install log could not carry it).
bool config_line_editable(const ConfigLine* line);
