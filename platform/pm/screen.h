// The screen model: what the windows show now, for the back ends (drawing, tests) and
// a plain text rendering of it.
#pragma once

#include <string>
#include <vector>

#include "platform/pm/pm_internal.h"

namespace pm {

struct RecordView {
  std::string name;       // the record's name (pszName, else pszText, else pszIcon)
  ULONG icon_resource;    // pointer resource of its icon, 0 when none
};

struct View {
  HWND hwnd = 0;
  Kind kind = Kind::Client;
  ULONG id = 0;
  ULONG style = 0;
  std::string text;
  std::string font;
  LONG x = 0, y = 0, cx = 0, cy = 0;  // screen pixels, origin bottom left
  bool enabled = true;
  // Frames.
  bool is_dialog = false;
  ULONG template_id = 0;
  bool maximized = false;
  ULONG icon_resource = 0;
  // Controls.
  USHORT check = 0;
  ULONG resource_id = 0;  // static bitmaps
  std::string mle_text;   // as imported (CR LF line ends possible)
  LONG arm = 0, range = 0;
  std::vector<std::string> items;
  int selection = LIT_NONE;
  std::vector<RecordView> records;
  // Message boxes.
  std::string caption;
  std::vector<ULONG> buttons;
  ULONG default_button = 0;
  // Visible children, bottom to top.
  std::vector<View> children;
};

// The visible top-level windows, bottom to top.
std::vector<View> snapshot();
// The view of one window (visible or not); false when it does not exist.
bool snapshot_window(HWND hwnd, View& out);
// The topmost visible top-level window, 0 when none.
HWND top_window();

// The screen as text, one line per cell row (trailing blanks cut). A cell is 8 x 16
// pixels. Buttons read "[Next >>]" ("(Next >>)" when disabled), check boxes "[x] ...",
// radio buttons "(*) ...", entry fields their text padded with '_', sliders
// "[####----]", bitmaps '#', group boxes and frames are drawn with + - |.
std::string dump_screen();
// One window alone, in a canvas of its own size.
std::string dump_window(HWND hwnd);

// Text wrapped to a width: at spaces, at line ends (CR LF, LF), long words cut; tabs
// expanded to stops eight columns apart, leading blanks of a line kept.
std::vector<std::string> wrap_text(const std::string& text, size_t width, bool word_wrap);

}  // namespace pm
