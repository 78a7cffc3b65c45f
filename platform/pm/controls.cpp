// The controls of the system classes and the frame: what each answers to the messages
// the installer sends. The user's side of the controls (pressing, typing, selecting) is
// in user_input.cpp.
#include <cstdlib>
#include <cstring>

#include "platform/pm/pm_internal.h"

namespace pm {

namespace {

// System classes are matched by pointer value, so a class name passed as a string never matches
// even if its text is equal.
uintptr_t class_atom(PCSZ class_name) { return reinterpret_cast<uintptr_t>(class_name); }

// Runs `f` on the window's data with the lock held; returns its result or `fallback`.
template <typename F>
MRESULT with_window(HWND hwnd, F f) {
  MRESULT result = nullptr;
  {
    // The lock covers only the access to the window's data.
    std::lock_guard guard(lock());
    Window* w = find(hwnd);
    // A handle with no window returns null without calling `f` or screen_changed.
    if (!w) return nullptr;
    result = f(*w);
  }
  // screen_changed is called after the lock is released, as Backend::changed requires.
  screen_changed();
  return result;
}

// Tells the owner of a control about a notification (WM_CONTROL), synchronously.
void notify_owner(HWND control, USHORT code, MPARAM mp2) {
  HWND owner = 0;
  USHORT id = 0;
  {
    std::lock_guard guard(lock());
    Window* w = find(control);
    if (!w) return;
    // When there is no owner, the parent receives the notification. The desktop is never notified.
    owner = w->owner ? w->owner : w->parent;
    id = static_cast<USHORT>(w->id);
  }
  // The lock is not held across the send, because WinSendMsg runs the owner's procedure before it
  // returns.
  if (owner && owner != HWND_DESKTOP) WinSendMsg(owner, WM_CONTROL, MPFROM2SHORT(id, code), mp2);
}

}  // namespace

// Returns false for any class that is not a system class, leaving the window unchanged.
bool apply_system_class(Window& w, PCSZ class_name, PVOID control_data) {
  struct SystemClass {
    PCSZ name;
    Kind kind;
    PFNWP proc;
  };
  static const SystemClass system_classes[] = {
      {WC_BUTTON, Kind::Button, button_proc},       {WC_STATIC, Kind::Static, static_proc},
      {WC_ENTRYFIELD, Kind::Entry, entry_proc},     {WC_MLE, Kind::Mle, mle_proc},
      {WC_SLIDER, Kind::Slider, slider_proc},       {WC_COMBOBOX, Kind::Combo, combo_proc},
      {WC_CONTAINER, Kind::Container, container_proc}, {WC_TITLEBAR, Kind::TitleBar, titlebar_proc},
      {WC_FRAME, Kind::Frame, frame_proc},
  };
  for (const SystemClass& c : system_classes) {
    if (class_atom(c.name) != class_atom(class_name)) continue;
    w.kind = c.kind;
    w.proc = c.proc;
    // The class name is "#" followed by the low 16 bits of the atom in decimal. For example, an
    // atom of 0xffff0003 gives "#3".
    w.class_name = "#" + std::to_string(class_atom(class_name) & 0xffff);
    if (c.kind == Kind::Entry && control_data)
      w.text_limit = static_cast<PENTRYFDATA>(control_data)->cchEditLimit;
    if (c.kind == Kind::Container) {
      // A new container starts in icon view with its `cb` filled in.
      w.cnrinfo.cb = sizeof(CNRINFO);
      w.cnrinfo.flWindowAttr = CV_ICON;
    }
    return true;
  }
  return false;
}

LONG slider_range(const Window& w) {
  // The arm travels the shaft less a cell at each end for its buttons and margin.
  return std::max<LONG>(1, w.cx - 2 * CELL_CX);
}

MRESULT frame_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CLOSE) {
    // The frame hands closing to its client, whose procedure decides.
    HWND client = WinWindowFromID(hwnd, FID_CLIENT);
    // Without a client, WM_CLOSE goes to the default procedure.
    if (client) return WinSendMsg(client, WM_CLOSE, mp1, mp2);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT titlebar_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT static_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT button_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case BM_QUERYCHECK:
      return with_window(hwnd, [](Window& w) { return MRFROMSHORT(w.check); });
    case BM_SETCHECK:
      // Sets this button only; the automatic group behaviour belongs to the user's click.
      return with_window(hwnd, [&](Window& w) {
        USHORT old = w.check;
        w.check = SHORT1FROMMP(mp1);
        // The reply is the check state from before the change.
        return MRFROMSHORT(old);
      });
    case BM_SETDEFAULT:
      return with_window(hwnd, [&](Window& w) {
        if (SHORT1FROMMP(mp1)) w.style |= BS_DEFAULT;
        else w.style &= ~static_cast<ULONG>(BS_DEFAULT);
        return MRFROMLONG(TRUE);
      });
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT entry_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == EM_SETTEXTLIMIT) {
    return with_window(hwnd, [&](Window& w) {
      w.text_limit = SHORT1FROMMP(mp1);
      // Lowering the limit cuts existing text to fit. For example, "abcdef" with a limit of 4
      // becomes "abcd".
      if (w.text.size() > w.text_limit) w.text.resize(w.text_limit);
      return MRFROMLONG(TRUE);
    });
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT mle_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case MLM_SETIMPORTEXPORT:
      return with_window(hwnd, [&](Window& w) {
        w.io_buffer = static_cast<char*>(PVOIDFROMMP(mp1));
        w.io_size = LONGFROMMP(mp2);
        return MRFROMLONG(TRUE);
      });
    case MLM_IMPORT:
      // Inserts the next bytes of the import buffer at the insertion point and moves it
      // behind them. The text is kept as imported; CR LF pairs split between two blocks
      // therefore stay one line end.
      return with_window(hwnd, [&](Window& w) {
        auto* ipt = static_cast<PIPT>(PVOIDFROMMP(mp1));
        // No more than the size set by MLM_SETIMPORTEXPORT is read, whatever count the caller asks
        // for.
        ULONG count = std::min(LONGFROMMP(mp2), w.io_size);
        if (!ipt || !w.io_buffer) return MRFROMLONG(0);
        // A negative insertion point, or one past the end, appends the bytes at the end of the
        // text.
        size_t at = (*ipt < 0 || static_cast<size_t>(*ipt) > w.mle_text.size())
                        ? w.mle_text.size()
                        : static_cast<size_t>(*ipt);
        w.mle_text.insert(at, w.io_buffer, count);
        *ipt = static_cast<IPT>(at + count);
        return MRFROMLONG(count);
      });
    case MLM_QUERYTEXTLENGTH:
      return with_window(hwnd, [](Window& w) { return MRFROMLONG(w.mle_text.size()); });
    case MLM_SETREADONLY:
      return with_window(hwnd, [&](Window& w) {
        bool old = w.style & MLS_READONLY;
        if (SHORT1FROMMP(mp1)) w.style |= MLS_READONLY;
        else w.style &= ~static_cast<ULONG>(MLS_READONLY);
        return MRFROMLONG(old);
      });
    case MLM_QUERYREADONLY:
      return with_window(hwnd, [](Window& w) { return MRFROMLONG((w.style & MLS_READONLY) != 0); });
    case MLM_SETWRAP:
      return with_window(hwnd, [&](Window& w) {
        if (SHORT1FROMMP(mp1)) w.style |= MLS_WORDWRAP;
        else w.style &= ~static_cast<ULONG>(MLS_WORDWRAP);
        return MRFROMLONG(TRUE);
      });
    case MLM_QUERYWRAP:
      return with_window(hwnd, [](Window& w) { return MRFROMLONG((w.style & MLS_WORDWRAP) != 0); });
    case MLM_DELETE:
      return with_window(hwnd, [&](Window& w) {
        // The start is clamped to the range 0 to the text length, and the count is clamped to what
        // remains after the start. For example, with 10 bytes of text, a start of 8 and a count of
        // 5 erase 2 bytes and return 2.
        size_t from = std::min<size_t>(static_cast<int32_t>(LONGFROMMP(mp1)) < 0 ? 0 : LONGFROMMP(mp1), w.mle_text.size());
        size_t n = std::min<size_t>(LONGFROMMP(mp2), w.mle_text.size() - from);
        w.mle_text.erase(from, n);
        return MRFROMLONG(n);
      });
    case MLM_INSERT:
      return with_window(hwnd, [&](Window& w) {
        // The text is always appended at the end. A null pointer changes nothing and still returns
        // TRUE.
        if (auto* text = static_cast<const char*>(PVOIDFROMMP(mp1))) w.mle_text += text;
        return MRFROMLONG(TRUE);
      });
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT slider_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Only arm position in range-value units is handled here. Any other query or set form goes to
  // the default procedure.
  if (SHORT1FROMMP(mp1) != SMA_SLIDERARMPOSITION || SHORT2FROMMP(mp1) != SMA_RANGEVALUE ||
      (msg != SLM_QUERYSLIDERINFO && msg != SLM_SETSLIDERINFO))
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (msg == SLM_QUERYSLIDERINFO)
    return with_window(hwnd, [](Window& w) { return MRFROM2SHORT(w.arm, slider_range(w)); });
  return with_window(hwnd, [&](Window& w) {
    auto position = static_cast<int32_t>(LONGFROMMP(mp2));
    // The position is clamped to the range 0 to range − 1. With a range of 144, a position of 500
    // becomes 143.
    w.arm = std::clamp<LONG>(position, 0, slider_range(w) - 1);
    return MRFROMLONG(TRUE);
  });
}

MRESULT combo_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case LM_INSERTITEM:
      return with_window(hwnd, [&](Window& w) {
        auto at = static_cast<SHORT>(SHORT1FROMMP(mp1));
        std::string text = mp2 ? static_cast<const char*>(PVOIDFROMMP(mp2)) : "";
        size_t index = w.items.size();
        if (at == LIT_SORTASCENDING || at == LIT_SORTDESCENDING) {
          index = 0;
          // For sorted insertion, the scan stops at the first item not before the new text. For
          // example, inserting "b" ascending into {"a","c"} gives index 1.
          while (index < w.items.size() &&
                 (at == LIT_SORTASCENDING ? w.items[index] < text : w.items[index] > text))
            ++index;
        } else if (at >= 0 && static_cast<size_t>(at) < w.items.size()) {
          // Any other index outside the list appends the item at the end.
          index = static_cast<size_t>(at);
        }
        w.items.insert(w.items.begin() + static_cast<long>(index), text);
        // A selection at or after the new index moves up by one so that it stays on the same item.
        if (w.selection >= static_cast<int>(index)) ++w.selection;
        return MRFROMSHORT(index);
      });
    case LM_QUERYITEMCOUNT:
      return with_window(hwnd, [](Window& w) { return MRFROMSHORT(w.items.size()); });
    case LM_QUERYSELECTION:
      return with_window(hwnd, [](Window& w) { return MRFROMSHORT(w.selection); });
    case LM_QUERYITEMTEXT:
      return with_window(hwnd, [&](Window& w) {
        auto index = static_cast<SHORT>(SHORT1FROMMP(mp1));
        USHORT size = SHORT2FROMMP(mp1);
        char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
        if (index < 0 || static_cast<size_t>(index) >= w.items.size() || !buffer || !size)
          return MRFROMSHORT(0);
        // At most size−1 bytes are copied and then terminated. For example, "hello" into a 4-byte
        // buffer becomes "hel" and the reply is 3.
        size_t n = std::min<size_t>(w.items[index].size(), size - 1u);
        std::memcpy(buffer, w.items[index].data(), n);
        buffer[n] = 0;
        return MRFROMSHORT(n);
      });
    case LM_DELETEALL:
      return with_window(hwnd, [](Window& w) {
        w.items.clear();
        // Clearing the list also clears the selection and the entry text.
        w.selection = LIT_NONE;
        w.text.clear();
        return MRFROMLONG(TRUE);
      });
    case LM_SELECTITEM: {
      auto index = static_cast<SHORT>(SHORT1FROMMP(mp1));
      bool select = SHORT1FROMMP(mp2);
      bool changed = false;
      MRESULT ok = with_window(hwnd, [&](Window& w) {
        if (index < 0 || static_cast<size_t>(index) >= w.items.size()) return MRFROMLONG(FALSE);
        // Deselecting clears the selection only when `index` is the item currently selected.
        // Otherwise the selection is left unchanged.
        int now = select ? index : (w.selection == index ? LIT_NONE : w.selection);
        changed = now != w.selection;
        w.selection = now;
        // The entry text follows the selection and is empty when nothing is selected.
        w.text = now == LIT_NONE ? "" : w.items[now];
        return MRFROMLONG(TRUE);
      });
      // The list tells about the new selection, then the entry field about its new text.
      if (changed) {
        // Notifications are sent only when the selection actually changed, and only after
        // with_window has released the lock.
        notify_owner(hwnd, CBN_LBSELECT, MPFROMHWND(hwnd));
        notify_owner(hwnd, CBN_EFCHANGE, MPFROMHWND(hwnd));
      }
      return ok;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm
