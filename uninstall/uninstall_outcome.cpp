// The kept list, the failure count and the progress of an uninstallation.
#include "uninstall/uninstall_outcome.h"

#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

std::vector<std::string> uninstall_kept;
int uninstall_failures = 0;
int uninstall_restart_needed = 0;
int uninstall_steps_total = 0;
int uninstall_steps_done = 0;
char uninstall_current_item[400] = "";

namespace {

void add_kept(const char* format, va_list args) {
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  uninstall_kept.push_back(text);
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
  uninstall_failures++;
}

void uninstall_progress(const char* item) {
  snprintf(uninstall_current_item, sizeof uninstall_current_item, "%s", item);
  uninstall_steps_done++;
  if (current_page_window != NULLHANDLE) WinSendMsg(current_page_window, WM_USER, 0, 0);
}

void reset_uninstall_outcome() {
  uninstall_kept.clear();
  uninstall_failures = 0;
  uninstall_restart_needed = 0;
  uninstall_steps_total = 0;
  uninstall_steps_done = 0;
  uninstall_current_item[0] = '\0';
}
