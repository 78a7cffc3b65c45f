// The terminal drawing of the screen model: frames with their title bars, side pictures
// in half-blocks, texts, buttons, boxes, entry field, MLE, slider, drop-down list,
// container and message boxes, into a grid of cells.
#include <algorithm>
#include <map>

#include "platform/pm/images.h"
#include "platform/pm/msgbox.h"
#include "platform/pm/tty_ui.h"

namespace pm::tty {

namespace {

// Code page 850, the upper half: the product's texts are 8-bit.
const char32_t CP850_HIGH[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'ø', U'£', U'Ø', U'×', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'®', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'Á', U'Â', U'À', U'©', U'╣', U'║', U'╗', U'╝', U'¢', U'¥', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'ã', U'Ã', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'¤',
    U'ð', U'Ð', U'Ê', U'Ë', U'È', U'ı', U'Í', U'Î', U'Ï', U'┘', U'┌', U'█', U'▄', U'¦', U'Ì', U'▀',
    U'Ó', U'ß', U'Ô', U'Ò', U'õ', U'Õ', U'µ', U'þ', U'Þ', U'Ú', U'Û', U'Ù', U'ý', U'Ý', U'¯', U'´',
    U'-', U'±', U'‗', U'¾', U'¶', U'§', U'÷', U'¸', U'°', U'¨', U'·', U'¹', U'³', U'²', U'■', U' ',
};

// Box and block glyphs, Unicode or plain ASCII.
struct Glyphs {
  char32_t h, v, tl, tr, bl, br, upper_half, full, shade, up, down, thumb, icon, arrow;
};
constexpr Glyphs UNICODE_GLYPHS{U'─', U'│', U'┌', U'┐', U'└', U'┘', U'▀', U'█', U'░', U'▲', U'▼', U'█', U'■', U'▼'};
constexpr Glyphs ASCII_GLYPHS{U'-', U'|', U'+', U'+', U'+', U'+', U' ', U'#', U'-', U'^', U'v', U'#', U'*', U'v'};

LONG floor_div(LONG a, LONG b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Pixels to cells for one top-level window: shifted so that its top left corner is on
// the screen, and clipped to its own rectangle.
struct Mapper {
  LONG height;      // screen height in pixels
  int dc = 0, dr = 0;
  int cmin = 0, rmin = 0, cmax = -1, rmax = -1;
  int col(LONG x) const { return int(floor_div(x + CELL_CX / 2, CELL_CX)) + dc; }
  int row(LONG y_top) const { return int(floor_div(height - y_top + CELL_CY / 2, CELL_CY)) + dr; }
  int mid(const View& v) const { return int(floor_div(height - (v.y + v.cy / 2), CELL_CY)) + dr; }
};

struct Rect {
  int c0, r0, c1, r1;
  int width() const { return c1 - c0 + 1; }
  int height() const { return r1 - r0 + 1; }
};

Rect rect_of(const Mapper& m, const View& v) {
  Rect r{m.col(v.x), m.row(v.y + v.cy), 0, 0};
  r.c1 = std::max(r.c0, m.col(v.x + v.cx) - 1);
  r.r1 = std::max(r.r0, m.row(v.y) - 1);
  return r;
}

// The label of a check box or radio button, wrapped at the window's inner border `cmax`
// (the control itself is narrower than the label in cells); at least one line.
std::vector<std::string> label_lines(const View& v, int c0, int cmax) {
  auto lines = wrap_text(v.text, size_t(std::max(1, cmax - (c0 + 4) + 1)), true);
  if (lines.empty()) lines.push_back("");
  return lines;
}

bool is_text(const View& v) {
  ULONG type = v.style & 0x000f;
  return v.kind == Kind::Static && type != SS_GROUPBOX && type != SS_BITMAP && type != SS_ICON;
}
bool is_group_box(const View& v) { return v.kind == Kind::Static && (v.style & 0x000f) == SS_GROUPBOX; }
bool is_labelled_button(const View& v) {
  return v.kind == Kind::Button && (v.style & BS_PRIMARYSTYLES) != BS_PUSHBUTTON;
}

// The rows a dialog's texts need in cells. PM's proportional font fits more on a line
// than a cell a character does, so a text of a template may need more rows than its
// control has. Top down, each text takes the rows it needs and pushes what lies below
// it (overlapping its columns) down, into the free rows there; then bottom up, whatever
// would overlap the fixed controls below (push buttons, rules) or leave the window moves
// up into free rows. Radio buttons and check boxes stay within their group
// box, which grows (and widens) with them. Returns the new cells of every control.
std::map<HWND, Rect> text_layout(const Mapper& m, const View& dialog) {
  struct Item {
    const View* v;
    Rect own, at;      // cells of the template; cells given
    bool fixed;
    int box = -1;      // the group box holding it
  };
  std::vector<Item> items;
  for (const View& c : dialog.children) {
    if (c.kind == Kind::TitleBar || c.kind == Kind::Client) continue;
    // Nothing to show, nothing in the way; a picture is drawn at its own size, narrower
    // than its control, and texts stand beside it.
    if ((is_text(c) && c.text.empty()) || (c.kind == Kind::Static && !is_text(c) && !is_group_box(c))) continue;
    Rect r = rect_of(m, c);
    bool fixed = (c.kind == Kind::Button && !is_labelled_button(c)) || (is_group_box(c) && r.height() <= 1);
    items.push_back({&c, r, r, fixed});
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.own.r0 != b.own.r0 ? a.own.r0 < b.own.r0 : a.own.c0 < b.own.c0;
  });
  auto across = [](const Rect& a, const Rect& b) { return a.c0 <= b.c1 && b.c0 <= a.c1; };
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (is_group_box(*items[j].v) && !items[j].fixed && items[j].own.r0 < items[i].own.r0 &&
          items[i].own.r1 <= items[j].own.r1 && items[i].own.c0 > items[j].own.c0 && items[i].own.c1 <= items[j].own.c1)
        items[i].box = int(j);
  auto in_box = [&](size_t i, size_t j) { return items[i].box == int(j); };

  // Top down.
  for (size_t i = 0; i < items.size(); ++i) {
    Item& it = items[i];
    if (it.fixed) continue;
    const View& v = *it.v;
    int need = it.own.height();
    // A text takes the rows its lines need, no more: the template's height is for PM's
    // font, and a page's main text has grown by the layout of the page.
    if (is_text(v) && (v.style & DT_WORDBREAK)) need = std::max(1, int(wrap_text(v.text, size_t(it.own.width()), true).size()));
    if (is_labelled_button(v)) need = std::max(1, int(label_lines(v, it.own.c0, m.cmax).size()));
    int top = it.own.r0;
    for (size_t j = 0; j < i; ++j)
      if (!in_box(i, j) && across(items[j].at, it.own)) top = std::max(top, items[j].at.r1 + 1);
    if (it.box >= 0) top = std::max(top, items[size_t(it.box)].at.r0 + 1);
    it.at.r0 = top;
    it.at.r1 = top + need - 1;
    if (it.box >= 0) {
      Rect& box = items[size_t(it.box)].at;
      box.r1 = std::max(box.r1, it.at.r1 + 1);
      if (is_labelled_button(v))  // the group box holds the whole label
        for (const auto& line : label_lines(v, it.own.c0, m.cmax))
          box.c1 = std::min(m.cmax, std::max(box.c1, it.own.c0 + 4 + int(line.size())));
    }
  }
  // Bottom up.
  for (size_t i = items.size(); i-- > 0;) {
    Item& it = items[i];
    if (it.fixed) continue;
    int limit = m.rmax;
    for (size_t j = 0; j < items.size(); ++j) {
      if (j == i || items[j].box == int(i) || !across(items[j].at, it.at)) continue;
      if (items[j].own.r0 > it.own.r0 || (j > i && items[j].own.r0 == it.own.r0)) limit = std::min(limit, items[j].at.r0 - 1);
    }
    if (it.box >= 0) limit = std::min(limit, items[size_t(it.box)].at.r1 - 1);
    int up = std::min(it.at.r1 - limit, it.at.r0 - m.rmin);
    if (up <= 0) continue;
    it.at.r0 -= up, it.at.r1 -= up;
    for (Item& inner : items)
      if (inner.box == int(i)) inner.at.r0 -= up, inner.at.r1 -= up;
  }
  std::map<HWND, Rect> places;
  for (const Item& it : items) places[it.v->hwnd] = it.at;
  return places;
}

struct Painter {
  Grid& grid;
  const Palette& pal;
  const Glyphs& g;
  UiState& ui;
  Mapper m;
  const View* top = nullptr;
  bool active = false;
  ULONG focus = 0;  // the focused control's id
  // Where the layout of a dialog put a control (text_layout): its cells.
  std::map<HWND, Rect> places;

  Rect rect(const View& v) const {
    auto it = places.find(v.hwnd);
    return it == places.end() ? rect_of(m, v) : it->second;
  }
  // The row of a one-line control (a button, an entry field, a slider); a control the
  // layout gave several rows uses its first.
  int mid(const View& v) const {
    auto it = places.find(v.hwnd);
    if (it == places.end()) return m.mid(v);
    Rect own = rect_of(m, v);
    if (it->second.height() > own.height() && v.kind == Kind::Button) return it->second.r0;
    return m.mid(v) + it->second.r0 - own.r0;
  }

  void put(int c, int r, char32_t ch, int fg, int bg, uint8_t attr = 0) {
    if (c < m.cmin || c > m.cmax || r < m.rmin || r > m.rmax) return;
    if (Cell* cell = grid.at(c, r)) *cell = Cell{ch, int16_t(fg), int16_t(bg), attr};
  }
  // 8-bit text from a column; returns the column after it.
  int text(int c, int r, const std::string& s, int fg, int bg, uint8_t attr = 0, int limit = 1 << 30) {
    for (size_t i = 0; i < s.size() && int(i) < limit; ++i) {
      unsigned char b = static_cast<unsigned char>(s[i]);
      char32_t ch = b < 0x20 ? U' ' : b < 0x80 ? char32_t(b) : pal.utf8 ? CP850_HIGH[b - 0x80] : U'?';
      put(c + int(i), r, ch, fg, bg, attr);
    }
    return c + int(std::min(s.size(), size_t(limit)));
  }
  void fill(const Rect& r, int fg, int bg) {
    for (int y = r.r0; y <= r.r1; ++y)
      for (int x = r.c0; x <= r.c1; ++x) put(x, y, U' ', fg, bg);
  }
  void box(const Rect& r, int fg, int bg, uint8_t attr = 0) {
    for (int x = r.c0 + 1; x < r.c1; ++x) {
      put(x, r.r0, g.h, fg, bg, attr);
      put(x, r.r1, g.h, fg, bg, attr);
    }
    for (int y = r.r0 + 1; y < r.r1; ++y) {
      put(r.c0, y, g.v, fg, bg, attr);
      put(r.c1, y, g.v, fg, bg, attr);
    }
    put(r.c0, r.r0, g.tl, fg, bg, attr);
    put(r.c1, r.r0, g.tr, fg, bg, attr);
    put(r.c0, r.r1, g.bl, fg, bg, attr);
    put(r.c1, r.r1, g.br, fg, bg, attr);
  }
  void zone(const Rect& r, Zone::What what, HWND control = 0, int index = 0) {
    Zone z{std::max(r.c0, m.cmin), std::max(r.r0, m.rmin), std::min(r.c1, m.cmax), std::min(r.r1, m.rmax),
           what, top->hwnd, control, index};
    if (z.c0 <= z.c1 && z.r0 <= z.r1) grid.zones.push_back(z);
  }
  bool focused(const View& v) const {
    return active && !ui.open_list && v.id == focus;
  }
  void cursor(int c, int r) {
    if (c >= m.cmin && c <= m.cmax && r >= m.rmin && r <= m.rmax) {
      grid.cursor_col = c;
      grid.cursor_row = r;
    }
  }

  void title_bar(const Rect& r, int row, const std::string& title) {
    int bg = active ? pal.title_bg : pal.title_inactive_bg;
    int fg = active ? pal.title_fg : pal.text;
    for (int x = r.c0; x <= r.c1; ++x) put(x, row, U' ', fg, bg);
    // Centred in the part of the bar that is on the screen.
    int c0 = std::max(r.c0, m.cmin), width = std::min(r.c1, m.cmax) - c0 + 1;
    std::string t = " " + title + " ";
    text(c0 + std::max(0, (width - int(t.size())) / 2), row, t, fg, bg, BOLD, std::max(0, width));
  }

  void frame(const View& v) {
    Rect r = rect_of(m, v);
    fill(r, pal.text, pal.window);
    box(r, pal.text, pal.window);
    zone(r, Zone::Window);
    // Controls stay inside the border; the title bar covers it.
    Mapper outer = m;
    m.cmin = std::max(m.cmin, r.c0 + 1), m.cmax = std::min(m.cmax, r.c1 - 1);
    m.rmin = std::max(m.rmin, r.r0 + 1), m.rmax = std::min(m.rmax, r.r1 - 1);
    if (v.is_dialog) places = text_layout(m, v);
    for (const View& c : v.children) {
      if (c.kind == Kind::TitleBar) std::swap(m, outer);
      control(c);
      if (c.kind == Kind::TitleBar) std::swap(m, outer);
    }
    m = outer;
  }

  // The picture at its own size (a cell is 8 x 16 pixels) from the control's top left,
  // clipped to the control, as PM draws a bitmap static.
  void picture(const View& v, const Rect& r) {
    auto image = load_image(v.resource_id);
    if (!image || image->width <= 0 || image->height <= 0) {
      fill(r, pal.text, pal.desktop);
      return;
    }
    int cols = std::min(r.width(), int((image->width + CELL_CX / 2) / CELL_CX));
    int rows = std::min(r.height(), int((image->height + CELL_CY / 2) / CELL_CY));
    int samples = pal.utf8 ? 2 : 1;  // half-blocks show two pixels a cell
    LONG sample_cy = CELL_CY / samples;
    // The mean colour of the picture's pixels under one sample (a cell or half a cell).
    auto sample = [&](int cx, int sy) {
      int x0 = cx * int(CELL_CX), x1 = std::min(image->width, x0 + int(CELL_CX));
      int y0 = sy * int(sample_cy), y1 = std::min(image->height, y0 + int(sample_cy));
      uint64_t sr = 0, sg = 0, sb = 0, n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          uint32_t p = image->rgb[size_t(y) * image->width + x];
          sr += p >> 16 & 0xff, sg += p >> 8 & 0xff, sb += p & 0xff, ++n;
        }
      if (!n) return pal.window;
      return pal.nearest(uint32_t(sr / n) << 16 | uint32_t(sg / n) << 8 | uint32_t(sb / n));
    };
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        if (samples == 2) put(r.c0 + x, r.r0 + y, g.upper_half, sample(x, 2 * y), sample(x, 2 * y + 1));
        else put(r.c0 + x, r.r0 + y, U' ', pal.text, sample(x, y));
      }
  }

  void static_control(const View& v, const Rect& r) {
    ULONG type = v.style & 0x000f;
    if (type == SS_GROUPBOX) {
      if (r.height() <= 1) {
        int row = mid(v);
        for (int x = r.c0; x <= r.c1; ++x) put(x, row, g.h, pal.text, pal.window);
      } else {
        box(r, pal.text, pal.window);
      }
      if (!v.text.empty())
        text(r.c0 + 1, r.height() <= 1 ? mid(v) : r.r0, " " + v.text + " ", pal.text, pal.window,
             v.font.find("Bold") != std::string::npos ? BOLD : 0, std::max(0, r.width() - 2));
      return;
    }
    if (type == SS_BITMAP || type == SS_ICON) {
      picture(v, r);
      return;
    }
    uint8_t attr = v.font.find("Bold") != std::string::npos ? BOLD : 0;
    auto lines = wrap_text(v.text, size_t(r.width()), v.style & DT_WORDBREAK);
    for (int i = 0; i < r.height() && i < int(lines.size()); ++i) {
      int pad = v.style & DT_CENTER ? std::max(0, (r.width() - int(lines[i].size())) / 2) : 0;
      text(r.c0 + pad, r.r0 + i, lines[i], v.enabled ? pal.text : pal.disabled, pal.window, attr, r.width());
    }
  }

  void button(const View& v, const Rect& r) {
    ULONG type = v.style & BS_PRIMARYSTYLES;
    int row = mid(v);
    Rect hit{r.c0, row, r.c1, row};
    int fg = v.enabled ? pal.text : pal.disabled;
    if (type != BS_PUSHBUTTON) {
      bool radio = type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON;
      std::string mark = radio ? (v.check ? "(*) " : "( ) ") : (v.check ? "[x] " : "[ ] ");
      int end = text(r.c0, row, mark, fg, pal.window);
      // The label runs on beside the control (PM draws it in a narrower font) and wraps
      // at the window's border, in the rows the layout gave the button.
      auto lines = label_lines(v, r.c0, m.cmax);
      int after = end;
      for (size_t i = 0; i < lines.size() && row + int(i) <= std::max(r.r1, row); ++i)
        after = std::max(after, text(end, row + int(i), lines[i], fg, pal.window, focused(v) ? REVERSE : 0));
      hit.c1 = std::max(r.c1, after - 1);
      hit.r1 = std::max(row, std::min(r.r1, row + int(lines.size()) - 1));
      zone(hit, Zone::Control, v.hwnd);
      return;
    }
    bool is_default = v.style & BS_DEFAULT;
    uint8_t attr = (is_default ? BOLD : 0) | (focused(v) ? REVERSE : 0);
    for (int x = r.c0; x <= r.c1; ++x) put(x, row, U' ', fg, pal.button, attr);
    int width = r.width(), len = int(v.text.size());
    // The label stays whole, centred; the default button's edges show brackets.
    text(r.c0 + (width - len) / 2, row, v.text, fg, pal.button, attr);
    if (is_default && len + 2 <= width) {
      put(r.c0, row, U'[', fg, pal.button, attr);
      put(r.c1, row, U']', fg, pal.button, attr);
    }
    zone(hit, Zone::Control, v.hwnd);
  }

  void entry(const View& v, const Rect& r) {
    int row = mid(v), width = r.width();
    bool has_focus = focused(v);
    // The part of the text around the cursor, which stays in view (it may stand behind
    // the last character).
    size_t at = entry_caret(ui, v.hwnd, v.text);
    size_t first = at >= size_t(width) ? at - size_t(width) + 1 : 0;
    for (int x = r.c0; x <= r.c1; ++x) put(x, row, U' ', pal.data_fg, pal.data_bg, UNDERLINE);
    text(r.c0, row, v.text.substr(first), v.enabled ? pal.data_fg : pal.disabled, pal.data_bg, UNDERLINE, width);
    if (has_focus) cursor(r.c0 + int(at - first), row);
    zone(Rect{r.c0, row, r.c1, row}, Zone::Control, v.hwnd);
  }

  // A list of lines in a bordered box, scrolled; keeps the line counts for the keys.
  void scrolled_box(const View& v, const Rect& r, const std::vector<std::string>& lines, int cursor_line,
                    const std::vector<bool>& with_icon) {
    bool has_focus = focused(v);
    fill(r, pal.data_fg, pal.data_bg);
    box(r, has_focus ? pal.title_bg : pal.data_fg, pal.data_bg, has_focus ? BOLD : 0);
    int page = std::max(1, r.height() - 2), inner = std::max(0, r.width() - 2);
    int total = int(lines.size());
    int& top_line = ui.scroll[v.hwnd];
    if (cursor_line >= 0) {  // keep the cursor in view
      if (cursor_line < top_line) top_line = cursor_line;
      if (cursor_line >= top_line + page) top_line = cursor_line - page + 1;
    }
    top_line = std::clamp(top_line, 0, std::max(0, total - page));
    ui.lines[v.hwnd] = total;
    ui.page[v.hwnd] = page;
    for (int i = 0; i < page && top_line + i < total; ++i) {
      int n = top_line + i, row = r.r0 + 1 + i, col = r.c0 + 1;
      bool here = n == cursor_line;
      uint8_t attr = here && has_focus ? REVERSE : 0;
      int bg = here && !has_focus ? pal.button : pal.data_bg;
      if (n < int(with_icon.size())) {
        put(col, row, with_icon[n] ? g.icon : U' ', pal.title_bg, bg, attr);
        put(col + 1, row, U' ', pal.data_fg, bg, attr);
        col += 2;
      }
      int end = text(col, row, lines[n], pal.data_fg, bg, attr, r.c0 + 1 + inner - col);
      if (here) {
        for (int x = end; x <= r.c0 + inner; ++x) put(x, row, U' ', pal.data_fg, bg, attr);
        zone(Rect{r.c0 + 1, row, r.c0 + inner, row}, Zone::Record, v.hwnd, n);
      } else if (!with_icon.empty()) {
        zone(Rect{r.c0 + 1, row, r.c0 + inner, row}, Zone::Record, v.hwnd, n);
      }
    }
    if (total > page && r.height() >= 3) {  // the scroll bar on the right edge
      put(r.c1, r.r0 + 1, g.up, pal.data_fg, pal.data_bg);
      put(r.c1, r.r1 - 1, g.down, pal.data_fg, pal.data_bg);
      int track = r.height() - 4;
      if (track > 0) {
        int thumb = int(int64_t(top_line) * (track - 1) / std::max(1, total - page));
        put(r.c1, r.r0 + 2 + thumb, g.thumb, pal.data_fg, pal.data_bg);
      }
    }
  }

  void mle(const View& v, const Rect& r) {
    zone(r, Zone::Control, v.hwnd);
    auto lines = wrap_text(v.mle_text, size_t(std::max(1, r.width() - 2)), v.style & MLS_WORDWRAP);
    scrolled_box(v, r, lines, -1, {});
  }

  void container(const View& v, const Rect& r) {
    zone(r, Zone::Control, v.hwnd);
    std::vector<std::string> names;
    std::vector<bool> icons;
    for (const RecordView& rec : v.records) {
      names.push_back(rec.name);
      icons.push_back(rec.icon_resource != 0);
    }
    int& cur = ui.cursor[v.hwnd];
    cur = std::clamp(cur, 0, std::max(0, int(names.size()) - 1));
    scrolled_box(v, r, names, names.empty() ? -1 : cur, icons.empty() ? std::vector<bool>{false} : icons);
  }

  void slider(const View& v, const Rect& r) {
    int row = mid(v), inner = std::max(0, r.width() - 2);
    int filled = v.range > 0 ? std::clamp(int(int64_t(v.arm + 1) * inner / v.range), 0, inner) : 0;
    put(r.c0, row, U'[', pal.text, pal.window);
    for (int i = 0; i < inner; ++i)
      put(r.c0 + 1 + i, row, i < filled ? g.full : g.shade, pal.title_bg, pal.window);
    put(r.c1, row, U']', pal.text, pal.window);
  }

  void combo(const View& v, const Rect& r) {
    int row = r.r0, width = r.width();
    std::string shown = v.selection >= 0 && size_t(v.selection) < v.items.size() ? v.items[v.selection] : "";
    uint8_t attr = focused(v) ? REVERSE : 0;
    for (int x = r.c0; x < r.c1; ++x) put(x, row, U' ', pal.data_fg, pal.data_bg, attr);
    text(r.c0, row, shown, v.enabled ? pal.data_fg : pal.disabled, pal.data_bg, attr, width - 1);
    put(r.c1, row, g.arrow, pal.text, pal.button);
    zone(Rect{r.c0, row, r.c1, row}, Zone::Control, v.hwnd);
  }

  void control(const View& v) {
    Rect r = rect(v);
    switch (v.kind) {
      case Kind::Frame: frame(v); return;
      case Kind::Client:
        for (const View& c : v.children) control(c);
        return;
      case Kind::TitleBar: title_bar(rect_of(m, v), m.mid(v), v.text.empty() ? top->text : v.text); return;
      case Kind::Button: button(v, r); return;
      case Kind::Static: static_control(v, r); return;
      case Kind::Entry: entry(v, r); return;
      case Kind::Mle: mle(v, r); return;
      case Kind::Slider: slider(v, r); return;
      case Kind::Combo: combo(v, r); return;
      case Kind::Container: container(v, r); return;
      case Kind::MessageBox: message_box(v, r); return;
    }
  }

  void message_box(const View& v, const Rect& r) {
    fill(r, pal.text, pal.window);
    box(r, pal.text, pal.window);
    zone(r, Zone::Window);
    title_bar(r, r.r0, v.caption);
    auto lines = wrap_text(v.text, size_t(std::max(1, r.width() - 4)), true);
    for (int i = 0; i < r.height() - 5 && i < int(lines.size()); ++i)
      text(r.c0 + 2, r.r0 + 2 + i, lines[i], pal.text, pal.window);
    std::vector<std::string> labels;
    int total = 0;
    for (ULONG b : v.buttons) {
      labels.push_back(std::string(" ") + mbid_name(b) + " ");
      total += int(labels.back().size()) + 2;
    }
    ULONG focus = ui.box_focus.count(v.hwnd) ? ui.box_focus[v.hwnd] : v.default_button;
    int c = r.c0 + std::max(1, (r.width() - total + 2) / 2), row = r.r1 - 1;
    for (size_t i = 0; i < labels.size(); ++i) {
      bool is_default = v.buttons[i] == v.default_button;
      uint8_t attr = (is_default ? BOLD : 0) | (active && v.buttons[i] == focus ? REVERSE : 0);
      std::string label = is_default ? "[" + labels[i].substr(1, labels[i].size() - 2) + "]" : labels[i];
      int end = text(c, row, label, pal.text, pal.button, attr);
      zone(Rect{c, row, end - 1, row}, Zone::BoxButton, 0, int(v.buttons[i]));
      c = end + 2;
    }
  }

  void open_list(const View& v) {
    Rect field = rect(v);
    int n = int(v.items.size());
    int width = field.width();
    for (const std::string& s : v.items) width = std::max(width, int(s.size()) + 2);
    // Below the field when there is room, else above it.
    int rows = std::min(n, std::max(1, grid.rows - 1 - 2 - (field.r0 + 1)));
    bool below = field.r0 + 1 + rows + 2 <= grid.rows - 1;
    if (!below) rows = std::min(n, std::max(1, field.r0 - 2));
    Rect r{field.c0, below ? field.r0 + 1 : field.r0 - rows - 2, field.c0 + width - 1, 0};
    r.r1 = r.r0 + rows + 1;
    m.cmin = 0, m.rmin = 0, m.cmax = grid.cols - 1, m.rmax = grid.rows - 2;
    fill(r, pal.data_fg, pal.data_bg);
    box(r, pal.data_fg, pal.data_bg);
    int first = std::clamp(ui.list_cursor - rows + 1, 0, std::max(0, n - rows));
    for (int i = 0; i < rows && first + i < n; ++i) {
      int item = first + i;
      uint8_t attr = item == ui.list_cursor ? REVERSE : 0;
      for (int x = r.c0 + 1; x < r.c1; ++x) put(x, r.r0 + 1 + i, U' ', pal.data_fg, pal.data_bg, attr);
      text(r.c0 + 1, r.r0 + 1 + i, v.items[size_t(item)], pal.data_fg, pal.data_bg, attr, r.width() - 2);
      zone(Rect{r.c0 + 1, r.r0 + 1 + i, r.c1 - 1, r.r0 + 1 + i}, Zone::ListItem, v.hwnd, item);
    }
  }
};

const View* find_control(const View& top, HWND hwnd) {
  for (const View& c : top.children)
    if (c.hwnd == hwnd) return &c;
  return nullptr;
}

// The mapping of one top-level window: within the screen, unless it is maximised (its
// border lies outside the screen then).
Mapper mapper_for(const View& v, LONG height, const Grid& grid) {
  Mapper m{height};
  Rect r = rect_of(m, v);
  if (!v.maximized) {
    // Placed for the terminal as it is now (it may have shrunk since the window was
    // placed): moved left and up as far as it needs to fit, its top left corner kept in
    // view when it is larger than the terminal.
    int over_right = r.c1 - (grid.cols - 1), over_bottom = r.r1 - (grid.rows - 2);
    m.dc = r.c0 < 0 ? -r.c0 : -std::min(r.c0, std::max(0, over_right));
    m.dr = r.r0 < 0 ? -r.r0 : -std::min(r.r0, std::max(0, over_bottom));
  }
  m.cmin = std::max(0, r.c0 + m.dc);
  m.rmin = std::max(0, r.r0 + m.dr);
  m.cmax = std::min(grid.cols - 1, r.c1 + m.dc);
  m.rmax = std::min(grid.rows - 2, r.r1 + m.dr);  // the last row is the footer
  return m;
}

}  // namespace

std::string Grid::text() const {
  std::string out;
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < cols; ++c) {
      char32_t ch = cells[size_t(r) * cols + c].ch;
      // UTF-8 of the cell.
      if (ch < 0x80) line += char(ch);
      else if (ch < 0x800) line += char(0xC0 | ch >> 6), line += char(0x80 | (ch & 0x3F));
      else line += char(0xE0 | ch >> 12), line += char(0x80 | (ch >> 6 & 0x3F)), line += char(0x80 | (ch & 0x3F));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

void render(const std::vector<View>& screen, UiState& ui, const Palette& pal, Grid& grid) {
  const Glyphs& g = pal.utf8 ? UNICODE_GLYPHS : ASCII_GLYPHS;
  for (Cell& c : grid.cells) c = Cell{U' ', int16_t(pal.text), int16_t(pal.desktop), 0};
  grid.zones.clear();
  grid.cursor_col = grid.cursor_row = -1;
  LONG height = LONG(std::max(0, grid.rows - 1)) * CELL_CY;
  // Bottom to top; the active window over the others.
  std::vector<const View*> order;
  for (const View& v : screen)
    if (v.hwnd != ui.active) order.push_back(&v);
  for (const View& v : screen)
    if (v.hwnd == ui.active) order.push_back(&v);
  for (const View* v : order) {
    View box;
    if (v->kind == Kind::MessageBox) {  // as high as its text needs, in the middle
      box = *v;
      size_t width = size_t(std::max<LONG>(1, v->cx / CELL_CX - 4));
      LONG rows = LONG(wrap_text(v->text, width, true).size()) + 5;
      box.cy = std::min(height, rows * CELL_CY);
      box.y = (height - box.cy) / 2;
      v = &box;
    }
    Painter p{grid, pal, g, ui, mapper_for(*v, height, grid), v, v->hwnd == ui.active, focused_id(ui, *v), {}};
    p.control(*v);
    if (v->hwnd == ui.open_list_top)
      if (const View* list = find_control(*v, ui.open_list)) p.open_list(*list);
  }
  // The footer: the keys.
  int row = grid.rows - 1;
  std::string help = footer_text(ui, screen);
  for (int c = 0; c < grid.cols; ++c)
    if (Cell* cell = grid.at(c, row)) *cell = Cell{U' ', int16_t(pal.footer_fg), int16_t(pal.footer_bg), 0};
  for (size_t i = 0; i < help.size() && int(i) < grid.cols; ++i)
    if (Cell* cell = grid.at(int(i), row)) cell->ch = char32_t(static_cast<unsigned char>(help[i]));
}

Palette Palette::make(bool colors256, bool utf8) {
  Palette p;
  p.colors256 = colors256;
  p.utf8 = utf8;
  if (colors256) {
    p.desktop = 30, p.window = 252, p.text = 0, p.title_bg = 25, p.title_fg = 231;
    p.title_inactive_bg = 248, p.button = 250, p.data_bg = 231, p.data_fg = 0, p.disabled = 244;
    p.footer_bg = 24, p.footer_fg = 231;
  } else {
    p.desktop = 6, p.window = 7, p.text = 0, p.title_bg = 4, p.title_fg = 7;
    p.title_inactive_bg = 7, p.button = 6, p.data_bg = 0, p.data_fg = 7, p.disabled = 4;
    p.footer_bg = 4, p.footer_fg = 7;
  }
  return p;
}

int Palette::nearest(uint32_t rgb) const {
  int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
  if (!colors256) {  // the eight basic colours, each channel on or off
    return (r >= 128 ? 1 : 0) | (g >= 128 ? 2 : 0) | (b >= 128 ? 4 : 0);
  }
  // The 6 x 6 x 6 cube of the 256-colour terminal, or its grey ramp when nearer.
  auto level = [](int c) { return c < 48 ? 0 : c < 115 ? 1 : (c - 35) / 40; };
  static const int steps[6] = {0, 95, 135, 175, 215, 255};
  int lr = level(r), lg = level(g), lb = level(b);
  auto dist = [&](int cr, int cg, int cb) { return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b); };
  int cube = 16 + 36 * lr + 6 * lg + lb;
  int cube_d = dist(steps[lr], steps[lg], steps[lb]);
  int grey = std::clamp((r + g + b) / 3 - 8, 0, 230) / 10;  // 232 + n is 8 + 10 n
  int gv = 8 + 10 * grey;
  return dist(gv, gv, gv) < cube_d ? 232 + grey : cube;
}

}  // namespace pm::tty
