// Reading the response file: one pass over its lines, each a comment, a blank line or a
// known key with a value it allows; the first problem ends the reading.
#include "wizard/response_file.h"

#include <cstring>
#include <iterator>

#include "install/text_case.h"
#include "platform/crt.h"

namespace {

// fgets keeps the newline and the terminator, so a 1024-byte buffer holds lines of at most 1022
// characters.
enum { LINE_SIZE = 1024 };

// This is the state of one reading: the file name and line number for messages, the message
// buffer, and the keys already given.
struct Reading {
  const char* file;
  int line;
  char* message;
  size_t size;
  unsigned seen;  // one bit per key, to refuse a key given twice
};

int problem(const Reading& r, const char* key, const char* what) {
  snprintf(r.message, r.size, "%s, line %d, %s: %s", r.file, r.line, key, what);
  return 1;
}

// The text is trimmed in place: blanks and tabs from the front, and blanks, tabs, CR and LF from
// the end. An all-blank line becomes empty.
void trim(char* text) {
  size_t start = 0, end = strlen(text);
  while (start < end && (text[start] == ' ' || text[start] == '\t')) start++;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                         text[end - 1] == '\n'))
    end--;
  memmove(text, text + start, end - start);
  text[end - start] = '\0';
}

// The index of `value` among `words` (without regard to case), or -1.
int choose(const char* value, const char* const* words, int count) {
  for (int i = 0; i < count; i++)
    if (compare_no_case(value, words[i]) == 0) return i;
  return -1;
}

int yes_no(const Reading& r, const char* key, const char* value, bool* answer) {
  static const char* const words[] = {"no", "yes"};
  // The index doubles as the answer: "no" is 0 and "yes" is 1, in any case.
  int chosen = choose(value, words, 2);
  if (chosen < 0) return problem(r, key, "the value must be yes or no");
  *answer = chosen == 1;
  return 0;
}

int path_value(const Reading& r, const char* key, const char* value, char* path) {
  // The length must stay below RESPONSE_PATH_SIZE so the copy and its terminator fit into the
  // choice's buffer.
  if (strlen(value) >= RESPONSE_PATH_SIZE) return problem(r, key, "the path is longer than 399 characters");
  strcpy(path, value);
  return 0;
}

int take(Reading& r, const char* key, const char* value, ResponseChoices* c) {
  static const char* const keys[] = {"AcceptLicense", "InstallType", "Destination", "ActivateDriver",
                                     "Overwrite",     "Restart",     "Log"};
  // std::size gives 7 here, and each key index picks one bit of seen.
  int k = choose(key, keys, int(std::size(keys)));
  if (k < 0) return problem(r, key, "unknown key (known: AcceptLicense, InstallType, Destination, "
                                    "ActivateDriver, Overwrite, Restart, Log)");
  // The key is replaced by its listed spelling, so later messages show "Restart" even if "RESTART"
  // was typed.
  key = keys[k];
  // A key is marked as seen before its value is checked, so repeating it after a bad value still
  // reports the repetition.
  if (r.seen & (1u << k)) return problem(r, key, "given twice");
  r.seen |= 1u << k;
  if (value[0] == '\0') return problem(r, key, "the value is missing");
  switch (k) {
    case 0:
      if (yes_no(r, key, value, &c->accept_license)) return 1;
      // "no" is a valid word but is refused here, because the reading requires acceptance.
      if (!c->accept_license) return problem(r, key, "the licence must be accepted (yes); nothing is installed");
      return 0;
    case 1: {
      static const char* const types[] = {"express", "custom"};
      int type = choose(value, types, 2);
      if (type < 0) return problem(r, key, "the value must be express or custom");
      // "express" is index 0, so "custom" clears the flag.
      c->express = type == 0;
      return 0;
    }
    case 2: return path_value(r, key, value, c->destination);
    // activate_driver_given records that the key appeared at all, separately from its yes or no
    // value.
    case 3: c->activate_driver_given = true; return yes_no(r, key, value, &c->activate_driver);
    case 4: {
      static const char* const rules[] = {"newer", "always", "never"};
      int rule = choose(value, rules, 3);
      if (rule < 0) return problem(r, key, "the value must be newer, always or never");
      // The index is cast directly, so ResponseOverwrite must list its values in the order newer,
      // always, never.
      c->overwrite = ResponseOverwrite(rule);
      return 0;
    }
    case 5: return yes_no(r, key, value, &c->restart);
    // Index 6, Log, is the only case left for the default.
    default: return path_value(r, key, value, c->log);
  }
}

}  // namespace

int read_response_file(const char* path, ResponseChoices* choices, char* message, size_t size) {
  *choices = ResponseChoices{};
  // The file name is stored even when the file cannot be opened.
  snprintf(choices->file, sizeof choices->file, "%s", path);
  FILE* in = fopen(path, "rb");
  if (in == nullptr) {
    snprintf(message, size, "The response file \"%s\" cannot be read.", path);
    return 1;
  }
  Reading r{path, 0, message, size, 0};
  char line[LINE_SIZE];
  int failed = 0;
  while (!failed && fgets(line, sizeof line, in) != nullptr) {
    r.line++;
    // A chunk without a newline before the end of the file means fgets cut the line. A last line
    // without a newline is still accepted.
    if (strchr(line, '\n') == nullptr && !feof(in)) {
      failed = problem(r, "(line)", "the line is longer than 1022 characters");
      break;
    }
    trim(line);
    // Lines are trimmed before the test, so a comment may be indented, but '#' after a value is
    // not a comment.
    if (line[0] == '\0' || line[0] == '#') continue;
    // The line is split at the first '=', so a value may itself contain '='.
    char* equals = strchr(line, '=');
    if (equals == nullptr) {
      failed = problem(r, line, "expected \"key = value\"");
      break;
    }
    *equals = '\0';
    char* value = equals + 1;
    trim(line);
    trim(value);
    failed = take(r, line, value, choices);
  }
  fclose(in);
  // A file that never gives AcceptLicense is refused after the whole file is read.
  if (!failed && !choices->accept_license) {
    snprintf(message, size, "%s: AcceptLicense = yes is required; nothing is installed", path);
    failed = 1;
  }
  // The function returns 0 when the file was read fully, and 1 with message filled when it was
  // not.
  return failed;
}
