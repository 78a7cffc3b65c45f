// The screen model and its text rendering.
#include "platform/pm/screen.h"

#include "platform/pm/images.h"
#include "platform/pm/msgbox.h"

namespace pm {

namespace {

// Copies one window into a view, turning the window's parent-relative position into absolute
// screen pixels by adding the parent's absolute origin. The caller must hold lock(). The view must
// be fresh, because records and children are appended, not replaced. `all` lets the window's own
// hidden children in, but deeper levels always pass false, so only visible grandchildren appear.
void fill_view_locked(const Window& w, LONG origin_x, LONG origin_y, View& v, bool all) {
  v.hwnd = w.hwnd;
  v.kind = w.kind;
  v.id = w.id;
  v.style = w.style;
  v.text = w.text;
  v.font = w.font;
  v.x = origin_x + w.x;
  v.y = origin_y + w.y;
  v.cx = w.cx;
  v.cy = w.cy;
  v.enabled = w.enabled;
  v.is_dialog = w.is_dialog;
  v.template_id = w.template_id;
  v.maximized = w.maximized;
  v.icon_resource = pointer_resource(w.icon);
  v.check = w.check;
  v.resource_id = w.resource_id;
  v.mle_text = w.mle_text;
  v.arm = w.arm;
  // Only sliders get a range; 0 elsewhere, which the slider drawing treats as "nothing filled"
  // instead of dividing by it.
  v.range = w.kind == Kind::Slider ? slider_range(w) : 0;
  v.items = w.items;
  v.selection = w.selection;
  for (PRECORDCORE r : w.records) {
    // The first non-null of name, text and icon text; a record with all three null shows as an
    // empty name.
    const char* name = r->pszName ? r->pszName : r->pszText ? r->pszText : r->pszIcon;
    v.records.push_back({name ? name : "", pointer_resource(r->hptrIcon)});
  }
  v.caption = w.caption;
  if (w.kind == Kind::MessageBox) {
    v.buttons = message_box_buttons(w.mb_style);
    v.default_button = message_box_default(w.mb_style);
  }
  // A child whose handle no longer resolves is dropped. Its own children are placed from this
  // view's absolute x and y, so nesting adds up offsets level by level.
  for (HWND h : w.children) {
    const Window* c = find(h);
    if (!c || (!c->visible && !all)) continue;
    View& cv = v.children.emplace_back();
    fill_view_locked(*c, v.x, v.y, cv, false);
  }
}

// A character grid over a pixel area of height `height` pixels.
struct Canvas {
  int cols, rows;
  LONG height;
  std::vector<std::string> cells;

  // Both sizes round to the nearest cell. With 8-pixel cells, a width of 100 gives (100 + 4) / 8 =
  // 13 columns.
  Canvas(LONG cx, LONG cy)
      : cols(int((cx + CELL_CX / 2) / CELL_CX)), rows(int((cy + CELL_CY / 2) / CELL_CY)), height(cy) {
    cells.assign(static_cast<size_t>(std::max(rows, 0)), std::string(static_cast<size_t>(std::max(cols, 0)), ' '));
  }
  // Out-of-grid writes are dropped silently, so every drawer may write past the canvas edges
  // without checks.
  void put(int col, int row, char c) {
    if (row >= 0 && row < rows && col >= 0 && col < cols) cells[row][col] = c;
  }
  void text(int col, int row, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) put(col + int(i), row, s[i]);
  }
  // Cell rectangle of a pixel rectangle, edges rounded to the nearest cell.
  int col_of(LONG x) const { return int((x + CELL_CX / 2) / CELL_CX); }
  // Pixel y grows upward and rows grow downward, so the row counts from the canvas top. A top edge
  // at y = height is row 0.
  int row_of(LONG y_top) const { return int((height - y_top + CELL_CY / 2) / CELL_CY); }
  // The row through a control's middle, for one-line controls.
  int middle_row(const View& v) const { return int((height - (v.y + v.cy / 2)) / CELL_CY); }
  // The corners are written last so that '+' overwrites the '-' and '|' already put there.
  void box(int c0, int r0, int c1, int r1) {  // inclusive corners
    for (int c = c0; c <= c1; ++c) {
      put(c, r0, '-');
      put(c, r1, '-');
    }
    for (int r = r0; r <= r1; ++r) {
      put(c0, r, '|');
      put(c1, r, '|');
    }
    put(c0, r0, '+');
    put(c1, r0, '+');
    put(c0, r1, '+');
    put(c1, r1, '+');
  }
  // Blanking before drawing lets a frame or message box drawn later hide whatever an earlier
  // window left in its area.
  void clear(int c0, int r0, int c1, int r1) {
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) put(c, r, ' ');
  }
};

void draw(Canvas& cv, const View& v);

// At most `height` lines are drawn, each cut to `width`. A negative width or height draws nothing,
// and a line wider than the area gets no centring pad.
void draw_lines(Canvas& cv, const std::vector<std::string>& lines, int c0, int r0, int width,
                int height, bool centre) {
  for (int i = 0; i < height && i < int(lines.size()); ++i) {
    const std::string& line = lines[i];
    int pad = centre ? std::max(0, (width - int(line.size())) / 2) : 0;
    cv.text(c0 + pad, r0 + i, line.substr(0, size_t(std::max(0, width))));
  }
}

void draw_frame(Canvas& cv, const View& v, int c0, int r0, int c1, int r1) {
  cv.clear(c0, r0, c1, r1);
  cv.box(c0, r0, c1, r1);
  for (const View& child : v.children) draw(cv, child);
}

void draw(Canvas& cv, const View& v) {
  // Each control gets at least one cell even when it is narrower than one. With 8-pixel cells, x
  // 16 and cx 80 give c0 = 2 and c1 = 12 - 1 = 11, so width is 10.
  int c0 = cv.col_of(v.x), c1 = std::max(c0, cv.col_of(v.x + v.cx) - 1);
  // r0 comes from the top edge (y + cy) and r1 from the bottom edge, since rows run downward.
  int r0 = cv.row_of(v.y + v.cy), r1 = std::max(r0, cv.row_of(v.y) - 1);
  int width = c1 - c0 + 1, height = r1 - r0 + 1;
  int mid = cv.middle_row(v);
  switch (v.kind) {
    case Kind::Frame:
      draw_frame(cv, v, c0, r0, c1, r1);
      return;
    case Kind::Client:
      for (const View& child : v.children) draw(cv, child);
      return;
    case Kind::TitleBar: {
      for (int c = c0; c <= c1; ++c) cv.put(c, mid, '=');
      std::string title = " " + v.text + " ";
      // The title, with one blank on each side, is centred over the '=' line and cut to the bar's
      // width.
      cv.text(c0 + std::max(0, (width - int(title.size())) / 2), mid, title.substr(0, size_t(width)));
      return;
    }
    case Kind::Button: {
      ULONG type = v.style & BS_PRIMARYSTYLES;
      if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
        cv.text(c0, mid, (std::string(v.check ? "[x] " : "[ ] ") + v.text).substr(0, size_t(width)));
      } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
        cv.text(c0, mid, (std::string(v.check ? "(*) " : "( ) ") + v.text).substr(0, size_t(width)));
      } else {  // a push button's label stays whole, centred on the button
        std::string label = (v.enabled ? "[" : "(") + v.text + (v.enabled ? "]" : ")");
        cv.text(c0 + (width - int(label.size())) / 2, mid, label);
      }
      return;
    }
    case Kind::Static: {
      ULONG type = v.style & 0x000f;
      if (type == SS_GROUPBOX) {
        // A group box only one row tall becomes a dashed line. A taller one is a box, with its
        // text set into the top border.
        if (height <= 1) {
          for (int c = c0; c <= c1; ++c) cv.put(c, mid, '-');
        } else {
          cv.box(c0, r0, c1, r1);
        }
        if (!v.text.empty()) cv.text(c0 + 1, height <= 1 ? mid : r0, v.text);
      } else if (type == SS_BITMAP || type == SS_ICON) {
        for (int r = r0; r <= r1; ++r)
          for (int c = c0; c <= c1; ++c) cv.put(c, r, '#');
      } else {
        // Other statics wrap their text to the control's width: at words with DT_WORDBREAK,
        // otherwise cut per line. They are centred only with DT_CENTER.
        auto lines = wrap_text(v.text, size_t(width), v.style & DT_WORDBREAK);
        draw_lines(cv, lines, c0, r0, width, height, v.style & DT_CENTER);
      }
      return;
    }
    case Kind::Entry: {
      // The text is cut to the width, then padded with '_'. "abc" in a 6-cell field shows as
      // "abc___".
      std::string shown = v.text.substr(0, size_t(width));
      shown.resize(size_t(width), '_');
      cv.text(c0, mid, shown);
      return;
    }
    case Kind::Mle: {
      cv.box(c0, r0, c1, r1);
      // The text sits inside the border, so it gets two columns and two rows less than the
      // control.
      auto lines = wrap_text(v.mle_text, size_t(std::max(0, width - 2)), v.style & MLS_WORDWRAP);
      draw_lines(cv, lines, c0 + 1, r0 + 1, width - 2, height - 2, false);
      return;
    }
    case Kind::Slider: {
      int inner = std::max(0, width - 2);
      // The filled part is (arm + 1) * inner / range. For inner 10, range 5 and arm 2, that is 3 *
      // 10 / 5 = 6, giving "[######----]".
      int filled = v.range > 0 ? int((v.arm + 1) * inner / v.range) : 0;
      cv.text(c0, mid, "[" + std::string(size_t(filled), '#') + std::string(size_t(inner - filled), '-') + "]");
      return;
    }
    case Kind::Combo: {
      // No selection, or one past the item list, shows a blank field. Three cells are kept for the
      // "[v]" drawn on the control's top row.
      std::string shown = v.selection >= 0 && size_t(v.selection) < v.items.size() ? v.items[v.selection] : "";
      shown = shown.substr(0, size_t(std::max(0, width - 3)));
      shown.resize(size_t(std::max(0, width - 3)), ' ');
      cv.text(c0, r0, shown + "[v]");
      return;
    }
    case Kind::Container: {
      // Records that do not fit between the borders are not shown.
      cv.box(c0, r0, c1, r1);
      for (int i = 0; i < height - 2 && i < int(v.records.size()); ++i)
        cv.text(c0 + 1, r0 + 1 + i, ("* " + v.records[i].name).substr(0, size_t(std::max(0, width - 2))));
      return;
    }
    case Kind::MessageBox: {
      cv.clear(c0, r0, c1, r1);
      cv.box(c0, r0, c1, r1);
      std::string title = " " + v.caption + " ";
      // The top border between the corners becomes '=' and carries the centred caption. The
      // message is wrapped four columns narrower and starts two rows down. The button row goes
      // just above the bottom border, with buttons two blanks apart.
      for (int c = c0 + 1; c < c1; ++c) cv.put(c, r0, '=');
      cv.text(c0 + std::max(1, (width - int(title.size())) / 2), r0, title.substr(0, size_t(width)));
      auto lines = wrap_text(v.text, size_t(std::max(0, width - 4)), true);
      draw_lines(cv, lines, c0 + 2, r0 + 2, width - 4, height - 5, false);
      std::string row;
      for (ULONG b : v.buttons) row += std::string(row.empty() ? "" : "  ") + "[" + mbid_name(b) + "]";
      cv.text(c0 + std::max(1, (width - int(row.size())) / 2), r1 - 1, row);
      return;
    }
  }
}

// Trailing blanks are cut. An all-blank row becomes empty, because find_last_not_of gives npos and
// npos + 1 is 0.
std::string join(const Canvas& cv) {
  std::string out;
  for (std::string line : cv.cells) {
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

}  // namespace

namespace {

// Tabs to the next multiple of eight columns.
std::string expand_tabs(const std::string& line) {
  std::string out;
  for (char c : line) {
    // The padding reaches the next multiple of eight. "ab\t" gets six blanks and ends at column 8,
    // and a tab already at column 8 adds a full eight.
    if (c == '\t') out.append(8 - out.size() % 8, ' ');
    else out += c;
  }
  return out;
}

}  // namespace

std::vector<std::string> wrap_text(const std::string& text, size_t width, bool word_wrap) {
  std::vector<std::string> lines;
  // A zero width yields no lines at all, not empty ones.
  if (width == 0) return lines;
  // One line of the text: its leading blanks stay (indented lists keep their shape); a
  // break drops the blanks it falls on; a word wider than the line is cut.
  auto flush = [&](const std::string& raw) {
    std::string p = expand_tabs(raw);
    if (!word_wrap) {
      lines.push_back(p.substr(0, width));
      return;
    }
    size_t i = 0;
    for (;;) {
      if (p.size() - i <= width) {
        lines.push_back(p.substr(i));
        return;
      }
      // The search starts at i + width, so a space just after a word that fills the line exactly
      // still counts. For "hello world" at width 5, the space at 5 gives "hello", then "world".
      size_t cut = p.rfind(' ', i + width), next;
      // A hard cut at the width is used when there is no space, when the space is at i, or when
      // only blanks come before it. That keeps an indented line's leading blanks instead of
      // breaking inside them.
      if (cut == std::string::npos || cut <= i || p.find_first_not_of(' ', i) >= cut) {
        cut = next = i + width;
      } else {
        // next skips the whole blank run, and cut backs up over blanks before the break, so
        // neither line carries the blanks the break fell on.
        next = p.find_first_not_of(' ', cut);
        cut = p.find_last_not_of(' ', cut) + 1;
      }
      lines.push_back(p.substr(i, cut - i));
      // Only blanks remain past the break, so they are dropped and the line ends.
      if (next == std::string::npos) return;
      i = next;
    }
  };
  std::string para;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // CR, LF and CR LF each end one line. "a\n\nb" gives "a", "", "b", so empty lines in the text
    // are kept.
    if (c == '\r' || c == '\n') {
      flush(para);
      para.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      para += c;
    }
  }
  // A final newline adds no empty line, and an empty text gives no lines.
  if (!para.empty()) flush(para);
  return lines;
}

// Lists the top-level windows in z order, bottom first, at their own positions, all read under one
// lock so the views agree with each other.
std::vector<View> snapshot() {
  std::lock_guard guard(lock());
  std::vector<View> views;
  for (HWND h : zorder()) {
    const Window* w = find(h);
    if (!w || !w->visible) continue;
    fill_view_locked(*w, 0, 0, views.emplace_back(), false);
  }
  return views;
}

bool snapshot_window(HWND hwnd, View& out) {
  std::lock_guard guard(lock());
  const Window* w = find(hwnd);
  if (!w) return false;
  // Reset because fill_view_locked appends children and records instead of replacing them.
  out = View{};
  fill_view_locked(*w, 0, 0, out, true);
  return true;
}

HWND top_window() {
  std::lock_guard guard(lock());
  // z order runs bottom to top, so a reverse scan finds the topmost visible window first.
  for (auto it = zorder().rbegin(); it != zorder().rend(); ++it)
    if (const Window* w = find(*it); w && w->visible) return *it;
  return 0;
}

std::string dump_screen() {
  // The lock is released once the snapshot is taken; drawing works on the copies. Later views are
  // drawn over earlier ones.
  std::vector<View> views = snapshot();
  Canvas cv(screen_cx(), screen_cy());
  for (const View& v : views) draw(cv, v);
  return join(cv);
}

std::string dump_window(HWND hwnd) {
  View v;
  if (!snapshot_window(hwnd, v)) return "";
  // Drawn in a canvas of the window's size with the window at the origin.
  std::function<void(View&, LONG, LONG)> shift = [&](View& view, LONG dx, LONG dy) {
    view.x -= dx;
    view.y -= dy;
    for (View& c : view.children) shift(c, dx, dy);
  };
  // After fill_view_locked, every child's coordinates are absolute too, so the whole tree is moved
  // by the window's own origin.
  shift(v, v.x, v.y);
  Canvas cv(v.cx, v.cy);
  draw(cv, v);
  return join(cv);
}


}  // namespace pm
