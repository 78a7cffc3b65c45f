#include "core/messages.h"

#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

// Both boxes format into a buffer on the caller's stack (they are called from the worker
// threads too); vsnprintf cuts a longer text at the buffer's end.

BoxReport box_report = nullptr;

ULONG show_box(const char* text, ULONG style) {
  if (box_report == nullptr) return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text, setup_title, 0, style);
  bool question = (style & MB_YESNO) == MB_YESNO;
  box_report(text, question ? "Yes" : "OK");
  return question ? MBID_YES : MBID_OK;
}

int message_box(const char* format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) {
    text[0] = '\0';
    length = 0;
  } else if (length >= int(sizeof text)) {
    length = int(sizeof text) - 1;
  }
  show_box(text, MB_OK | MB_INFORMATION | MB_MOVEABLE);
  return length;
}

namespace {

// Marks the installation failed before the box waits for the user, so the extraction
// loop and the wizard see it at once.
void show_install_error(int kind, const char* format, va_list args) {
  char text[1024];
  if (vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
  mark_installation_failed(kind);
  show_box(text, MB_OK | MB_ERROR | MB_SYSTEMMODAL | MB_MOVEABLE);
}

}  // namespace

void mark_installation_failed(int kind) {
  installation_state = INSTALL_ABORTED;
  failure_kind = kind;
}

void install_error_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  show_install_error(FAILURE_ERROR_REPORTED, format, args);
  va_end(args);
}

void write_error_box(const char* format, ...) {
  va_list args;
  va_start(args, format);
  show_install_error(FAILURE_WRITE_FAILED, format, args);
  va_end(args);
}
