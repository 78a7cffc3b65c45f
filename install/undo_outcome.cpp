/*
 * Collects an undo's outcome in three globals: both report functions format one line into the kept
 * list, only report_failure also counts it, and reset_undo_outcome zeroes all three.
 */
#include "install/undo_outcome.h"

#include "platform/crt.h"

std::vector<std::string> undo_kept;
int undo_failures = 0;
int undo_restart_needed = 0;

namespace {

void add_kept(const char* format, va_list args) {
  // Longer formatted text is cut at 1023 characters rather than refused.
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  undo_kept.push_back(text);
}

}  // namespace

void report_kept(const char* format, ...) {
  va_list args;
  va_start(args, format);
  add_kept(format, args);
  va_end(args);
}

void report_failure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  add_kept(format, args);
  va_end(args);
  undo_failures++;
}

void reset_undo_outcome() {
  undo_kept.clear();
  undo_failures = 0;
  undo_restart_needed = 0;
}
