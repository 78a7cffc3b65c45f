// WinMessageBox: a modal box on the calling thread, answered by the user (the back
// end), logged to the transcript as "[MessageBox] caption|text|answer".
#include "platform/pm/msgbox.h"

#include <cstdio>
#include <cstdlib>

#include "platform/pm/backend.h"
#include "platform/pm/pm_internal.h"

namespace pm {

std::vector<ULONG> message_box_buttons(ULONG style) {
  switch (style & 0x000f) {
    case MB_OKCANCEL:
      return {MBID_OK, MBID_CANCEL};
    case MB_RETRYCANCEL:
      return {MBID_RETRY, MBID_CANCEL};
    case MB_ABORTRETRYIGNORE:
      return {MBID_ABORT, MBID_RETRY, MBID_IGNORE};
    case MB_YESNO:
      return {MBID_YES, MBID_NO};
    case MB_YESNOCANCEL:
      return {MBID_YES, MBID_NO, MBID_CANCEL};
    case MB_CANCEL:
      return {MBID_CANCEL};
    case MB_ENTER:
      return {MBID_ENTER};
    case MB_ENTERCANCEL:
      return {MBID_ENTER, MBID_CANCEL};
    default:
      return {MBID_OK};
  }
}

ULONG message_box_default(ULONG style) {
  std::vector<ULONG> buttons = message_box_buttons(style);
  size_t index = (style & MB_DEFBUTTON3) ? 2 : (style & MB_DEFBUTTON2) ? 1 : 0;
  return buttons[std::min(index, buttons.size() - 1)];
}

const char* mbid_name(ULONG id) {
  switch (id) {
    case MBID_OK: return "OK";
    case MBID_CANCEL: return "Cancel";
    case MBID_ABORT: return "Abort";
    case MBID_RETRY: return "Retry";
    case MBID_IGNORE: return "Ignore";
    case MBID_YES: return "Yes";
    case MBID_NO: return "No";
    case MBID_HELP: return "Help";
    case MBID_ENTER: return "Enter";
    default: return "Error";
  }
}

std::string escape_text(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void transcript(const std::string& line) {
  // The file OS2_PM_TRANSCRIPT names, else standard error, except under the terminal
  // UI, where the user reads the screen and the lines would only follow it.
  static std::FILE* const out = [] {
    const char* file = std::getenv("OS2_PM_TRANSCRIPT");
    if (!file || !*file) return static_cast<std::FILE*>(nullptr);
    std::FILE* f = std::fopen(file, "a");
    if (!f) std::fprintf(stderr, "[PM] cannot write the transcript to %s\n", file);
    return f;
  }();
  Backend* b = backend();
  std::FILE* to = out ? out : b && std::string(b->name()) == "tty" ? nullptr : stderr;
  if (!to) return;
  // One write per line, so that lines of two threads never mix.
  std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), to);
  std::fflush(to);
}

}  // namespace pm

using namespace pm;

ULONG WinMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style) {
  HWND box = 0;
  {
    std::lock_guard guard(lock());
    Window& w = new_window(Kind::MessageBox, HWND_DESKTOP, owner, id, WS_VISIBLE);
    w.text = text ? text : "";
    w.caption = caption ? caption : "Error";  // PM's default caption
    w.mb_style = style;
    // A box of at most 60 columns in the middle of the screen; the back end lays out the
    // text inside.
    w.cx = std::min<LONG>(screen_cx(), 60 * CELL_CX);
    w.cy = std::min<LONG>(screen_cy(), 10 * CELL_CY);
    w.x = (screen_cx() - w.cx) / 2;
    w.y = (screen_cy() - w.cy) / 2;
    box = w.hwnd;
  }
  screen_changed();
  modal_loop([box] {
    Window* w = find(box);
    return !w || w->dismissed;
  });
  ULONG answer = MBID_ERROR;
  std::string line;
  {
    std::lock_guard guard(lock());
    if (Window* w = find(box)) {
      answer = w->answer;
      line = "[MessageBox] " + escape_text(w->caption) + "|" + escape_text(w->text) + "|" +
             mbid_name(answer);
    }
    destroy_locked(box);
  }
  if (!line.empty()) transcript(line);
  screen_changed();
  return answer;
}
