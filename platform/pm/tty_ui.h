// The terminal user interface without the terminal: the screen model drawn into a grid
// of cells, and the user's keys and mouse turned into PM user input. tty.cpp puts the
// grid on the terminal with curses and feeds the keys; this part never calls curses, so
// that all curses calls stay on the back end's own thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/pm/screen.h"

namespace pm::tty {

// Colours: the eight basic ones (0 to 7) or, on a 256-colour terminal, any of 256.
struct Palette {
  bool colors256 = false;
  bool utf8 = true;
  int desktop, window, text, title_bg, title_fg, title_inactive_bg, button, data_bg, data_fg,
      disabled, footer_bg, footer_fg;
  static Palette make(bool colors256, bool utf8);
  // The nearest colour to 0xRRGGBB.
  int nearest(uint32_t rgb) const;
};

enum Attr : uint8_t { BOLD = 1, REVERSE = 2, UNDERLINE = 4 };

struct Cell {
  char32_t ch = U' ';
  int16_t fg = 0, bg = 0;
  uint8_t attr = 0;
  bool operator==(const Cell&) const = default;
};

// What a place on the screen is, for the mouse.
struct Zone {
  enum What { Window, Control, Record, ListItem, BoxButton };
  int c0, r0, c1, r1;   // inclusive cells
  What what;
  HWND top;             // the top-level window
  HWND control = 0;     // the control (Control, Record)
  int index = 0;        // record, list item or box button (MBID)
};

struct Grid {
  int cols = 0, rows = 0;
  std::vector<Cell> cells;
  std::vector<Zone> zones;        // bottom to top
  int cursor_col = -1, cursor_row = -1;  // the text cursor, -1 when hidden
  Grid(int c, int r) : cols(c), rows(r), cells(size_t(c > 0 ? c : 0) * size_t(r > 0 ? r : 0)) {}
  Cell* at(int col, int row) {
    return col >= 0 && col < cols && row >= 0 && row < rows ? &cells[size_t(row) * cols + col] : nullptr;
  }
  // The grid as plain text, one line per row (trailing blanks cut).
  std::string text() const;
};

// What the user interface remembers between two looks at the screen.
struct UiState {
  HWND active = 0;                     // the window that takes the keys
  std::set<HWND> known;                // top-level windows seen so far
  std::map<HWND, ULONG> focus;         // the focused control of each top-level window
  std::map<HWND, int> scroll;          // first shown line of an MLE or container
  std::map<HWND, int> cursor;          // container record under the cursor
  std::map<HWND, int> lines;           // lines an MLE or container has (from the last drawing)
  std::map<HWND, int> page;            // lines it shows
  std::map<HWND, ULONG> box_focus;     // the focused button of a message box
  HWND open_list = 0;                  // a drop-down list that is open
  HWND open_list_top = 0;
  int list_cursor = 0;
  std::string notice;                  // why the last input could not be done
  // Text typed into an entry field that its window has not taken yet (typing runs ahead
  // of the owner's thread), and when it was typed.
  std::map<HWND, std::string> typed;
  std::map<HWND, std::chrono::steady_clock::time_point> typed_at;
  // The text cursor of an entry field and the text it stands in; when the field's text
  // is another (the program set it), the cursor is at its end.
  std::map<HWND, std::pair<std::string, size_t>> caret;
};

// Where the text cursor of an entry field stands in `text`.
size_t entry_caret(const UiState& ui, HWND entry, const std::string& text);

// Brings the state up to date with the windows on the screen: a new window becomes the
// active one and gets its first focus; gone windows are forgotten.
void update(UiState& ui, const std::vector<View>& screen);
// The control of a top-level window that takes the keys (0: none).
ULONG focused_id(const UiState& ui, const View& top);
// Draws the screen (all rows but the last) and the footer line.
void render(const std::vector<View>& screen, UiState& ui, const Palette& pal, Grid& grid);

// Keys as the back end reports them.
enum Key : int {
  K_NONE = 0, K_TAB = 0x110000, K_BACKTAB, K_UP, K_DOWN, K_LEFT, K_RIGHT, K_PGUP, K_PGDN,
  K_HOME, K_END, K_ENTER, K_ESC, K_SPACE, K_BACKSPACE, K_DELETE, K_F4, K_F6,
};
// A key: one of Key, or a printable character. Returns true when the screen may change.
bool key(UiState& ui, const std::vector<View>& screen, int k);

enum class Mouse { Click, DoubleClick, WheelUp, WheelDown };
// A mouse event at a cell of the last drawn grid.
bool mouse(UiState& ui, const std::vector<View>& screen, const Grid& grid, Mouse m, int col, int row);

// The footer line's help.
std::string footer_text(const UiState& ui, const std::vector<View>& screen);

}  // namespace pm::tty
