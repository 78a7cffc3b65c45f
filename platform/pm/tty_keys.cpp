// The terminal user's keys and mouse: focus and tab order, the active window, and what
// each key does to the focused control, carried out through the PM user input calls.
#include <algorithm>
#include <functional>

#include "platform/pm/tty_ui.h"
#include "platform/pm/user_input.h"

namespace pm::tty {

namespace {

bool is_modal(const View& v) { return v.is_dialog || v.kind == Kind::MessageBox; }

const View* find_top(const std::vector<View>& screen, HWND hwnd) {
  for (const View& v : screen)
    if (v.hwnd == hwnd) return &v;
  return nullptr;
}

// The windows the user can switch to: the topmost dialog or message box (the others
// wait for it) and the standard windows; only the message box while one is up.
std::vector<const View*> reachable(const std::vector<View>& screen) {
  const View* modal = nullptr;
  for (const View& v : screen)
    if (is_modal(v)) modal = &v;
  if (modal && modal->kind == Kind::MessageBox) return {modal};
  std::vector<const View*> out;
  for (const View& v : screen)
    if (&v == modal || !is_modal(v)) out.push_back(&v);
  return out;
}

bool can_reach(const std::vector<View>& screen, HWND hwnd) {
  for (const View* v : reachable(screen))
    if (v->hwnd == hwnd) return true;
  return false;
}

ULONG button_type(const View& v) { return v.style & BS_PRIMARYSTYLES; }
bool is_radio(const View& v) {
  return v.kind == Kind::Button && (button_type(v) == BS_AUTORADIOBUTTON || button_type(v) == BS_RADIOBUTTON);
}

bool focusable(const View& v) {
  if (!v.enabled) return false;
  switch (v.kind) {
    case Kind::Button:
    case Kind::Mle:
    case Kind::Combo:
    case Kind::Container:
      return true;
    case Kind::Entry:
      return !(v.style & ES_READONLY);
    default:
      return false;
  }
}

// The controls of a window in their order, through client windows; each with its group.
struct Control {
  const View* v;
  int group;
};

std::vector<Control> controls_of(const View& top) {
  std::vector<Control> out;
  int group = 0;
  std::function<void(const View&)> walk = [&](const View& parent) {
    for (const View& c : parent.children) {
      if (c.kind == Kind::Client) {
        walk(c);
        continue;
      }
      if (c.style & WS_GROUP) ++group;
      out.push_back({&c, group});
    }
  };
  walk(top);
  return out;
}

const View* control_by_id(const View& top, ULONG id) {
  for (const Control& c : controls_of(top))
    if (c.v->id == id) return c.v;
  return nullptr;
}

// The tab stops: focusable controls marked WS_TABSTOP, and of each radio group the
// checked button (else its first). A window without marks takes every focusable control.
std::vector<const View*> tab_stops(const View& top) {
  auto all = controls_of(top);
  std::vector<const View*> stops;
  bool marked = std::any_of(all.begin(), all.end(), [](const Control& c) {
    return focusable(*c.v) && (c.v->style & WS_TABSTOP);
  });
  for (size_t i = 0; i < all.size(); ++i) {
    const View& v = *all[i].v;
    if (!focusable(v)) continue;
    if (is_radio(v)) {
      // The group's stop: the checked radio button, else the first enabled one.
      const View* stop = nullptr;
      for (const Control& c : all)
        if (c.group == all[i].group && is_radio(*c.v) && focusable(*c.v) && (!stop || (c.v->check && !stop->check)))
          stop = c.v;
      if (stop == &v) stops.push_back(&v);
      continue;
    }
    if (!marked || (v.style & WS_TABSTOP)) stops.push_back(&v);
  }
  return stops;
}

const View* default_button(const View& top) {
  for (const Control& c : controls_of(top))
    if (c.v->kind == Kind::Button && button_type(*c.v) == BS_PUSHBUTTON && (c.v->style & BS_DEFAULT) && c.v->enabled)
      return c.v;
  return nullptr;
}

// The enabled push button of a dialog that says Cancel, if any.
const View* cancel_button(const View& top) {
  if (!top.is_dialog) return nullptr;
  for (const Control& c : controls_of(top))
    if (c.v->kind == Kind::Button && button_type(*c.v) == BS_PUSHBUTTON && c.v->enabled && c.v->text == "Cancel")
      return c.v;
  return nullptr;
}

// The focused control; while the user's choice is disabled (a button greyed while its
// window is open), the default button stands in, so that a key never lands on a button
// the user did not choose.
const View* focused_control(const UiState& ui, const View& top) {
  auto it = ui.focus.find(top.hwnd);
  const View* v = it == ui.focus.end() ? nullptr : control_by_id(top, it->second);
  if (v && focusable(*v)) return v;
  if (!v) return nullptr;
  if (const View* d = default_button(top)) return d;
  auto stops = tab_stops(top);
  return stops.empty() ? nullptr : stops.front();
}

void move_focus(UiState& ui, const View& top, int step) {
  auto stops = tab_stops(top);
  if (stops.empty()) return;
  const View* now = focused_control(ui, top);
  int at = -1;
  for (size_t i = 0; i < stops.size(); ++i)
    if (now && stops[i]->id == now->id) at = int(i);
  // A focused radio button that is not the group's stop counts as that stop.
  if (at < 0 && now && is_radio(*now))
    for (size_t i = 0; i < stops.size(); ++i)
      if (is_radio(*stops[i])) {
        for (const Control& c : controls_of(top))
          if (c.v == now)
            for (const Control& d : controls_of(top))
              if (d.v == stops[i] && d.group == c.group) at = int(i);
      }
  int n = int(stops.size());
  int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  ui.focus[top.hwnd] = stops[size_t(next)]->id;
}

// Arrows in a radio group: the next button of the group, checked.
bool move_in_group(UiState& ui, const View& top, const View& radio, int step) {
  auto all = controls_of(top);
  int group = -1;
  std::vector<const View*> members;
  for (const Control& c : all)
    if (c.v == &radio) group = c.group;
  for (const Control& c : all)
    if (c.group == group && is_radio(*c.v) && focusable(*c.v)) members.push_back(c.v);
  auto at = std::find(members.begin(), members.end(), &radio) - members.begin();
  int n = int(members.size());
  if (n < 2) return false;
  const View* next = members[size_t(((at + step) % n + n) % n)];
  ui.focus[top.hwnd] = next->id;
  ui.notice = user::check(top.hwnd, next->id, true);
  return true;
}

void scroll(UiState& ui, const View& v, int delta) {
  int page = std::max(1, ui.page[v.hwnd]);
  int& first = ui.scroll[v.hwnd];
  first = std::clamp(first + delta, 0, std::max(0, ui.lines[v.hwnd] - page));
}

void move_cursor(UiState& ui, const View& v, int delta) {
  int& cur = ui.cursor[v.hwnd];
  cur = std::clamp(cur + delta, 0, std::max(0, int(v.records.size()) - 1));
}

void activate_record(UiState& ui, const View& top, const View& cnr) {
  int cur = ui.cursor[cnr.hwnd];
  if (cur < 0 || cur >= int(cnr.records.size())) return;
  ui.notice = user::activate(top.hwnd, cnr.id, cnr.records[size_t(cur)].name);
}

void open_list(UiState& ui, const View& top, const View& combo) {
  if (combo.items.empty()) return;
  ui.open_list = combo.hwnd;
  ui.open_list_top = top.hwnd;
  ui.list_cursor = std::max(0, combo.selection);
}

bool list_key(UiState& ui, const View& top, int k) {
  const View* list = nullptr;
  for (const Control& c : controls_of(top))
    if (c.v->hwnd == ui.open_list) list = c.v;
  if (!list) {
    ui.open_list = 0;
    return true;
  }
  int n = int(list->items.size());
  switch (k) {
    case K_UP: ui.list_cursor = std::max(0, ui.list_cursor - 1); break;
    case K_DOWN: ui.list_cursor = std::min(n - 1, ui.list_cursor + 1); break;
    case K_PGUP: ui.list_cursor = std::max(0, ui.list_cursor - 8); break;
    case K_PGDN: ui.list_cursor = std::min(n - 1, ui.list_cursor + 8); break;
    case K_HOME: ui.list_cursor = 0; break;
    case K_END: ui.list_cursor = n - 1; break;
    case K_ENTER:
    case K_SPACE:
      if (ui.list_cursor != list->selection) ui.notice = user::select(top.hwnd, list->id, ui.list_cursor);
      ui.open_list = 0;
      break;
    case K_ESC:
    case K_TAB:
    case K_BACKTAB: ui.open_list = 0; break;
    default: return false;
  }
  return true;
}

bool box_key(UiState& ui, const View& box, int k) {
  const auto& b = box.buttons;
  if (b.empty()) return false;
  ULONG focus = ui.box_focus.count(box.hwnd) ? ui.box_focus[box.hwnd] : box.default_button;
  int at = int(std::find(b.begin(), b.end(), focus) - b.begin());
  if (at >= int(b.size())) at = 0;
  int n = int(b.size());
  switch (k) {
    case K_TAB:
    case K_RIGHT:
    case K_DOWN: ui.box_focus[box.hwnd] = b[size_t((at + 1) % n)]; return true;
    case K_BACKTAB:
    case K_LEFT:
    case K_UP: ui.box_focus[box.hwnd] = b[size_t((at + n - 1) % n)]; return true;
    case K_ENTER:
    case K_SPACE: ui.notice = user::answer(box.hwnd, b[size_t(at)]); return true;
    case K_ESC:
    case K_F4:
      // Cancel where the box has one; a notice with only OK is answered OK.
      if (std::find(b.begin(), b.end(), ULONG(MBID_CANCEL)) != b.end()) ui.notice = user::answer(box.hwnd, MBID_CANCEL);
      else if (b.size() == 1 && b[0] == MBID_OK) ui.notice = user::answer(box.hwnd, MBID_OK);
      else ui.notice = "this message box has no Cancel button";
      return true;
    default: return false;
  }
}

// The text an entry field will have once the typing sent to it is taken: what was typed
// last, for a second; after that the field's own text counts (its window may change it).
std::string entry_text(UiState& ui, const View& entry) {
  auto it = ui.typed.find(entry.hwnd);
  if (it == ui.typed.end()) return entry.text;
  if (it->second == entry.text || std::chrono::steady_clock::now() - ui.typed_at[entry.hwnd] > std::chrono::seconds(1)) {
    ui.typed.erase(it);
    ui.typed_at.erase(entry.hwnd);
    return entry.text;
  }
  return it->second;
}

// Editing keys of an entry field: typing (a blank too) inserts at the cursor, Backspace
// and Delete remove around it, Left, Right, Home and End move it. False for other keys.
bool entry_key(UiState& ui, const View& top, const View& entry, int k) {
  std::string text = entry_text(ui, entry);
  size_t at = entry_caret(ui, entry.hwnd, text);
  switch (k) {
    case K_LEFT: at = at > 0 ? at - 1 : 0; break;
    case K_RIGHT: at = std::min(text.size(), at + 1); break;
    case K_HOME: at = 0; break;
    case K_END: at = text.size(); break;
    case K_BACKSPACE:
      if (at > 0) text.erase(--at, 1);
      break;
    case K_DELETE:
      if (at < text.size()) text.erase(at, 1);
      break;
    default:
      if (k != K_SPACE && !(k >= 0x20 && k < 0x7f)) return false;
      text.insert(at++, 1, k == K_SPACE ? ' ' : char(k));
      break;
  }
  ui.caret[entry.hwnd] = {text, at};
  if (text != entry_text(ui, entry)) {
    ui.notice = user::type(top.hwnd, entry.id, text);
    ui.typed[entry.hwnd] = text;
    ui.typed_at[entry.hwnd] = std::chrono::steady_clock::now();
  }
  return true;
}

// How far a navigation key moves through a text or a list a page long; 0 for other keys.
int navigation_step(int k, int page) {
  switch (k) {
    case K_UP: return -1;
    case K_DOWN: return 1;
    case K_PGUP: return -page;
    case K_PGDN: return page;
    case K_HOME: return -(1 << 30);
    case K_END: return 1 << 30;
    default: return 0;
  }
}

bool control_key(UiState& ui, const View& top, const View* f, int k) {
  if (f && f->kind == Kind::Button && is_radio(*f) &&
      (k == K_UP || k == K_DOWN || k == K_LEFT || k == K_RIGHT))
    return move_in_group(ui, top, *f, k == K_UP || k == K_LEFT ? -1 : 1);
  if (f && f->kind == Kind::Mle) {
    if (int step = navigation_step(k, std::max(1, ui.page[f->hwnd]))) {
      scroll(ui, *f, step);
      return true;
    }
  }
  if (f && f->kind == Kind::Container) {
    if (k == K_ENTER) {
      activate_record(ui, top, *f);
      return true;
    }
    if (int step = navigation_step(k, std::max(1, ui.page[f->hwnd]))) {
      move_cursor(ui, *f, step);
      return true;
    }
  }
  if (f && f->kind == Kind::Combo) {
    switch (k) {
      case K_UP:
      case K_DOWN: {
        int next = std::clamp(f->selection + (k == K_UP ? -1 : 1), 0, int(f->items.size()) - 1);
        if (next >= 0 && next != f->selection) ui.notice = user::select(top.hwnd, f->id, next);
        return true;
      }
      case K_ENTER:
      case K_SPACE: open_list(ui, top, *f); return true;
      default: break;
    }
  }
  if (f && f->kind == Kind::Entry && entry_key(ui, top, *f, k)) return true;
  if (f && f->kind == Kind::Button && (k == K_SPACE || (k == K_ENTER && button_type(*f) == BS_PUSHBUTTON))) {
    ui.notice = user::press(top.hwnd, f->id);
    return true;
  }
  switch (k) {
    case K_TAB:
    case K_RIGHT:
    case K_DOWN: move_focus(ui, top, 1); return true;
    case K_BACKTAB:
    case K_LEFT:
    case K_UP: move_focus(ui, top, -1); return true;
    case K_ENTER:
      if (const View* d = default_button(top)) ui.notice = user::press(top.hwnd, d->id);
      return true;
    case K_ESC:
    case K_F4:
      // A dialog with a Cancel button (the overwrite prompt) takes Esc as Cancel.
      if (const View* cancel = cancel_button(top)) ui.notice = user::press(top.hwnd, cancel->id);
      else ui.notice = user::close(top.hwnd);
      return true;
    default: return false;
  }
}

}  // namespace

size_t entry_caret(const UiState& ui, HWND entry, const std::string& text) {
  auto it = ui.caret.find(entry);
  if (it == ui.caret.end() || it->second.first != text) return text.size();
  return std::min(it->second.second, text.size());
}

ULONG focused_id(const UiState& ui, const View& top) {
  const View* v = focused_control(ui, top);
  return v ? v->id : 0;
}

void update(UiState& ui, const std::vector<View>& screen) {
  // Forget what belongs to windows that are gone.
  std::set<HWND> present;
  std::function<void(const View&)> collect = [&](const View& v) {
    present.insert(v.hwnd);
    for (const View& c : v.children) collect(c);
  };
  for (const View& v : screen) collect(v);
  auto prune = [&](auto& map) {
    for (auto it = map.begin(); it != map.end();) it = present.count(it->first) ? std::next(it) : map.erase(it);
  };
  prune(ui.focus), prune(ui.scroll), prune(ui.cursor), prune(ui.lines), prune(ui.page), prune(ui.box_focus);
  prune(ui.typed), prune(ui.typed_at), prune(ui.caret);
  for (auto it = ui.known.begin(); it != ui.known.end();) it = present.count(*it) ? std::next(it) : ui.known.erase(it);

  // A new window takes the keys, as a window that comes up does.
  for (const View& v : screen) {
    if (ui.known.insert(v.hwnd).second && can_reach(screen, v.hwnd)) ui.active = v.hwnd;
  }
  if (!can_reach(screen, ui.active)) {
    auto r = reachable(screen);
    ui.active = r.empty() ? 0 : r.back()->hwnd;
    for (const View* v : r)
      if (is_modal(*v)) ui.active = v->hwnd;
  }
  for (const View& v : screen) {
    auto it = ui.focus.find(v.hwnd);
    if (v.kind == Kind::MessageBox || (it != ui.focus.end() && control_by_id(v, it->second))) continue;
    auto stops = tab_stops(v);
    if (!stops.empty()) ui.focus[v.hwnd] = stops.front()->id;
  }
  if (ui.open_list && (ui.open_list_top != ui.active || !present.count(ui.open_list))) ui.open_list = 0;
}

bool key(UiState& ui, const std::vector<View>& screen, int k) {
  const View* top = find_top(screen, ui.active);
  if (!top) return false;
  ui.notice.clear();
  if (ui.open_list) return list_key(ui, *top, k);
  if (k == K_F6) {
    auto r = reachable(screen);
    auto at = std::find(r.begin(), r.end(), top) - r.begin();
    if (!r.empty()) ui.active = r[size_t((at + 1) % std::ptrdiff_t(r.size()))]->hwnd;
    return true;
  }
  if (top->kind == Kind::MessageBox) return box_key(ui, *top, k);
  return control_key(ui, *top, focused_control(ui, *top), k);
}

bool mouse(UiState& ui, const std::vector<View>& screen, const Grid& grid, Mouse m, int col, int row) {
  const Zone* hit = nullptr;
  for (auto it = grid.zones.rbegin(); it != grid.zones.rend() && !hit; ++it)
    if (col >= it->c0 && col <= it->c1 && row >= it->r0 && row <= it->r1) hit = &*it;
  ui.notice.clear();
  if (ui.open_list && (!hit || hit->what != Zone::ListItem)) {
    ui.open_list = 0;
    return true;
  }
  if (!hit) return false;
  const View* top = find_top(screen, hit->top);
  if (!top) return false;
  if (!can_reach(screen, top->hwnd)) {
    ui.notice = "finish the window on top first";
    return true;
  }
  ui.active = top->hwnd;
  const View* c = nullptr;
  for (const Control& ctl : controls_of(*top))
    if (ctl.v->hwnd == hit->control) c = ctl.v;
  if (m == Mouse::WheelUp || m == Mouse::WheelDown) {
    int delta = m == Mouse::WheelUp ? -3 : 3;
    if (c && c->kind == Kind::Mle) scroll(ui, *c, delta);
    else if (c && c->kind == Kind::Container) move_cursor(ui, *c, delta);
    return true;
  }
  switch (hit->what) {
    case Zone::Window: return true;
    case Zone::BoxButton: ui.notice = user::answer(top->hwnd, ULONG(hit->index)); return true;
    case Zone::ListItem:
      if (c && hit->index != c->selection) ui.notice = user::select(top->hwnd, c->id, hit->index);
      ui.open_list = 0;
      return true;
    case Zone::Record:
      if (!c) return true;
      ui.focus[top->hwnd] = c->id;
      ui.cursor[c->hwnd] = hit->index;
      if (m == Mouse::DoubleClick) activate_record(ui, *top, *c);
      return true;
    case Zone::Control:  // a double click is a second click here
      if (!c || !focusable(*c)) return true;
      ui.focus[top->hwnd] = c->id;
      if (c->kind == Kind::Button) ui.notice = user::press(top->hwnd, c->id);
      else if (c->kind == Kind::Combo) open_list(ui, *top, *c);
      return true;
  }
  return false;
}

std::string footer_text(const UiState& ui, const std::vector<View>& screen) {
  std::string help = " Tab move  Space select  Enter OK/default  Esc cancel";
  if (reachable(screen).size() > 1) help += "  F6 switch window  F4 close window";
  if (!ui.notice.empty()) help += "  | " + ui.notice;
  return help;
}

}  // namespace pm::tty
