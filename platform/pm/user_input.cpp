// The user's input: checked where it is given, carried out on the owner's thread.
#include "platform/pm/user_input.h"

#include "platform/pm/msgbox.h"
#include "platform/pm/pm_internal.h"

namespace pm::user {

namespace {

std::string describe(const Window& w) {
  if (w.is_dialog) return "dialog " + std::to_string(w.template_id);
  if (w.kind == Kind::MessageBox) return "the message box";
  return "window \"" + w.text + "\"";
}

// Finds an enabled, visible control of the window (lock held); sets `why` if none.
Window* control_locked(HWND window, ULONG id, std::string& why) {
  // Only the window's direct children are searched, and the first child with this id decides the
  // result, so a hidden or disabled match is reported even if a later child has the same id.
  // Hidden is checked before disabled.
  Window* w = find(window);
  if (!w) {
    why = "the window is gone";
    return nullptr;
  }
  for (HWND h : w->children) {
    Window* c = find(h);
    if (!c || c->id != id) continue;
    if (!c->visible) why = "control " + std::to_string(id) + " of " + describe(*w) + " is hidden";
    else if (!c->enabled) why = "control " + std::to_string(id) + " of " + describe(*w) + " is disabled";
    else return c;
    return nullptr;
  }
  why = describe(*w) + " has no control " + std::to_string(id);
  return nullptr;
}

ULONG button_type(const Window& c) { return c.style & BS_PRIMARYSTYLES; }

// The handle of an enabled, visible control of the kind the action needs, or 0 with
// `why` set. `what` names the kind for the message.
HWND usable_control(HWND window, ULONG id, Kind kind, const char* what, std::string& why) {
  // The lock is released on return, so select and type take it again and look the handle up anew
  // before reading the control further.
  std::lock_guard guard(lock());
  Window* c = control_locked(window, id, why);
  if (!c) return 0;
  if (c->kind != kind) {
    why = "control " + std::to_string(id) + " is not " + what;
    return 0;
  }
  return c->hwnd;
}

// The click of a button, on its thread.
void click(HWND control) {
  // The state is read and changed under the lock, but screen_changed and the messages to the owner
  // go out only after the lock is released.
  HWND owner = 0;
  USHORT id = 0;
  bool push = false;
  {
    std::lock_guard guard(lock());
    Window* c = find(control);
    if (!c || !c->enabled) return;
    // A control with no owner reports to its parent.
    owner = c->owner ? c->owner : c->parent;
    id = static_cast<USHORT>(c->id);
    ULONG type = button_type(*c);
    // An auto check box toggles. An auto radio button checks itself and unchecks its group. Any
    // other type is only a push button (posted WM_COMMAND) or a button whose owner is sent
    // BN_CLICKED, as the two auto types are as well.
    if (type == BS_AUTOCHECKBOX) {
      c->check = !c->check;
    } else if (type == BS_AUTORADIOBUTTON) {
      // The radio buttons between the WS_GROUP marks around this one form its group.
      Window* parent = find(c->parent);
      std::vector<HWND>& sibs = parent->children;
      size_t at = std::find(sibs.begin(), sibs.end(), control) - sibs.begin();
      // Example: siblings A (WS_GROUP), B, C, D (WS_GROUP) with C clicked, so at is 2; first walks
      // back to 0 and end stops at 3, so A and B are unchecked and C is checked. A clicked button
      // that itself has WS_GROUP starts its own range.
      size_t first = at;
      while (first > 0 && !(find(sibs[first])->style & WS_GROUP)) --first;
      size_t end = at + 1;
      while (end < sibs.size() && !(find(sibs[end])->style & WS_GROUP)) ++end;
      for (size_t i = first; i < end; ++i) {
        Window* s = find(sibs[i]);
        if (s->kind == Kind::Button && button_type(*s) == BS_AUTORADIOBUTTON) s->check = i == at;
      }
    } else {
      push = type == BS_PUSHBUTTON;
    }
  }
  screen_changed();
  if (push) {
    WinPostMsg(owner, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  } else {
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, BN_CLICKED), MPFROMHWND(control));
  }
}

}  // namespace

// Wildcard match of the whole text: '?' takes any one character, '*' any run, and on a mismatch
// the last '*' takes one character more. Example: "a*c" against "abbc" retries from t = 2 and then
// t = 3, where 'c' matches and p reaches the end. An empty pattern matches only empty text.
bool matches(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string press(HWND window, ULONG id) {
  std::string why;
  HWND control = usable_control(window, id, Kind::Button, "a button", why);
  if (!control) return why;
  // The click runs later on the control's thread through post_input, so click looks the control up
  // again and skips it if it has been disabled meanwhile.
  post_input(control, [control] { click(control); });
  return "";
}

std::string check(HWND window, ULONG id, bool checked) {
  HWND control = 0;
  {
    std::lock_guard guard(lock());
    std::string why;
    Window* c = control_locked(window, id, why);
    if (!c) return why;
    ULONG type = button_type(*c);
    if (c->kind != Kind::Button || (type != BS_AUTOCHECKBOX && type != BS_AUTORADIOBUTTON))
      return "control " + std::to_string(id) + " is not a check box or radio button";
    if (type == BS_AUTORADIOBUTTON && !checked)
      return "radio button " + std::to_string(id) + " is unchecked by checking another";
    // Already in the wanted state: success, with no click that would toggle it back.
    if ((c->check != 0) == checked) return "";  // already so: nothing to click
    control = c->hwnd;
  }
  post_input(control, [control] { click(control); });
  return "";
}

std::string select(HWND window, ULONG id, int index) {
  std::string why;
  HWND control = usable_control(window, id, Kind::Combo, "a list", why);
  if (!control) return why;
  {
    std::lock_guard guard(lock());
    Window* c = find(control);
    // The index is checked here under the lock; LM_SELECTITEM is then sent on the control's
    // thread.
    if (!c || index < 0 || static_cast<size_t>(index) >= c->items.size())
      return "list " + std::to_string(id) + " has no item " + std::to_string(index);
  }
  post_input(control, [control, index] {
    WinSendMsg(control, LM_SELECTITEM, MPFROMSHORT(index), MPFROMSHORT(TRUE));
  });
  return "";
}

std::string select_matching(HWND window, ULONG id, const std::string& pattern) {
  int index = -1;
  {
    std::lock_guard guard(lock());
    std::string why;
    Window* c = control_locked(window, id, why);
    if (!c) return why;
    // The first matching item wins. For a control that is not a combo, index stays -1 and select
    // reports "is not a list", because the kind check comes before the index check.
    for (size_t i = 0; i < c->items.size() && index < 0; ++i)
      if (matches(pattern, c->items[i])) index = static_cast<int>(i);
    if (c->kind == Kind::Combo && index < 0)
      return "list " + std::to_string(id) + " has no item \"" + pattern + "\"";
  }
  return select(window, id, index);
}

std::string type(HWND window, ULONG id, const std::string& text) {
  std::string why;
  HWND control = usable_control(window, id, Kind::Entry, "an entry field", why);
  if (!control) return why;
  {
    std::lock_guard guard(lock());
    Window* c = find(control);
    if (!c || (c->style & ES_READONLY)) return "entry field " + std::to_string(id) + " is read-only";
  }
  post_input(control, [control, text] {
    HWND owner = 0;
    USHORT cid = 0;
    {
      std::lock_guard guard(lock());
      Window* c = find(control);
      if (!c) return;
      // The text is cut to the field's limit only when it is applied; then the owner gets
      // EN_CHANGE.
      c->text = text.substr(0, c->text_limit);
      owner = c->owner ? c->owner : c->parent;
      cid = static_cast<USHORT>(c->id);
    }
    screen_changed();
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(cid, EN_CHANGE), MPFROMHWND(control));
  });
  return "";
}

std::string activate(HWND window, ULONG id, const std::string& pattern) {
  std::string why;
  HWND control = usable_control(window, id, Kind::Container, "a container", why);
  if (!control) return why;
  {
    std::lock_guard guard(lock());
    Window* c = find(control);
    // An empty pattern always passes and activates with pRecord null.
    bool found = pattern.empty();
    for (PRECORDCORE r : c ? c->records : std::vector<PRECORDCORE>{})
      if (r->pszName && matches(pattern, r->pszName)) found = true;
    if (!found) return "container " + std::to_string(id) + " has no record \"" + pattern + "\"";
  }
  post_input(control, [control, pattern] {
    NOTIFYRECORDENTER enter{control, TRUE, nullptr};
    HWND owner = 0;
    USHORT cid = 0;
    {
      std::lock_guard guard(lock());
      Window* c = find(control);
      if (!c) return;
      if (!pattern.empty())
        for (PRECORDCORE r : c->records)
          if (r->pszName && matches(pattern, r->pszName)) {
            enter.pRecord = r;
            break;
          }
      // The record may have been removed between the check and this run; then nothing is sent.
      if (!pattern.empty() && !enter.pRecord) return;  // gone meanwhile
      owner = c->owner ? c->owner : c->parent;
      cid = static_cast<USHORT>(c->id);
    }
    WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(cid, CN_ENTER), MPFROMP(&enter));
  });
  return "";
}

std::string close(HWND window) {
  bool box = false;
  {
    std::lock_guard guard(lock());
    Window* w = find(window);
    if (!w) return "the window is gone";
    box = w->kind == Kind::MessageBox;
  }
  // Closing a message box is answering Cancel, which answer refuses when the box has no such
  // button.
  if (box) return answer(window, MBID_CANCEL);
  post_input(window, [window] { WinPostMsg(window, WM_CLOSE, MPVOID, MPVOID); });
  return "";
}

std::string answer(HWND box, ULONG mbid) {
  {
    std::lock_guard guard(lock());
    Window* w = find(box);
    if (!w || w->kind != Kind::MessageBox) return "no message box to answer";
    // Only buttons that the box's style shows can be answered. The answer is stored on the
    // control's thread, with no message sent.
    auto buttons = message_box_buttons(w->mb_style);
    if (std::find(buttons.begin(), buttons.end(), mbid) == buttons.end())
      return std::string("the message box has no ") + mbid_name(mbid) + " button";
  }
  post_input(box, [box, mbid] {
    std::lock_guard guard(lock());
    Window* w = find(box);
    if (!w) return;
    w->answer = mbid;
    w->dismissed = true;
  });
  return "";
}

}  // namespace pm::user
