// Windows: the table, creation and destruction, position, text, state, classes.
#include <atomic>
#include <cstring>

#include "platform/pm/backend.h"
#include "platform/pm/pm_internal.h"

namespace pm {

namespace {

// Never destroyed (see queues()).
std::map<HWND, std::unique_ptr<Window>>& windows() {
  // Owns every Window through its unique_ptr. Erasing an entry frees the Window, so a pointer from
  // find() lasts only until its handle is destroyed.
  static auto* table = new std::map<HWND, std::unique_ptr<Window>>;
  return *table;
}

// What WinRegisterClass records under a class name; registering the same name again replaces the
// entry.
struct WindowClass {
  PFNWP proc;
  ULONG style;
};

std::map<std::string, WindowClass>& classes() {
  static auto* table = new std::map<std::string, WindowClass>;
  return *table;
}

// Handles grow by one per window and are never reused; new_window increments it while holding
// lock().
ULONG next_hwnd = 0x10000;
// Read without the lock (WinQuerySysValue); the back end may set them at any time.
std::atomic<LONG> screen_width{80 * CELL_CX};
// Both start at a screen of 80 by 25 cells until set_screen_size changes them.
std::atomic<LONG> screen_height{25 * CELL_CY};

// Places the title bar and the client of a frame after its size changed (lock held).
// Returns the client to tell about its new size, or 0.
HWND format_frame_locked(Window& frame) {
  // Only the FID_TITLEBAR and FID_CLIENT children are placed; other children keep their positions.
  // y grows upward, so the title bar sits at the top: a frame 40 high with no size border puts it
  // at y = 40 - TITLEBAR_CY.
  bool sizing = frame.style & FS_SIZEBORDER;
  LONG bx = sizing ? SIZEBORDER_CX : 0;
  LONG by = sizing ? SIZEBORDER_CY : 0;
  LONG top = frame.cy - by;
  HWND client = 0;
  for (HWND h : frame.children) {
    Window* c = find(h);
    if (!c) continue;
    if (c->id == FID_TITLEBAR) {
      c->x = bx;
      c->y = top - TITLEBAR_CY;
      c->cx = frame.cx - 2 * bx;
      c->cy = TITLEBAR_CY;
    }
  }
  // A separate pass so that the client leaves room for the title bar whatever the order of the
  // children.
  bool has_title = false;
  for (HWND h : frame.children)
    if (Window* c = find(h); c && c->id == FID_TITLEBAR) has_title = true;
  // The client fills the space inside the borders and below the title bar, clamped at 0 for a
  // frame smaller than its borders. If several children carry FID_CLIENT, the last one is
  // returned.
  for (HWND h : frame.children) {
    Window* c = find(h);
    if (!c || c->id != FID_CLIENT) continue;
    c->x = bx;
    c->y = by;
    c->cx = std::max<LONG>(0, frame.cx - 2 * bx);
    c->cy = std::max<LONG>(0, frame.cy - 2 * by - (has_title ? TITLEBAR_CY : 0));
    client = h;
  }
  return client;
}

}  // namespace

// Reports nothing for an unknown handle; find_checked also records PMERR_INVALID_HWND.
Window* find(HWND hwnd) {
  auto it = windows().find(hwnd);
  return it == windows().end() ? nullptr : it->second.get();
}

Window* find_checked(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) set_last_error(PMERR_INVALID_HWND);
  return w;
}

// The top-level windows from bottom to top: raising moves a handle to the back. Child lists keep
// the same order, which is why QW_TOP reads children.back().
std::vector<HWND>& zorder() {
  static auto* list = new std::vector<HWND>;
  return *list;
}

LONG screen_cx() { return screen_width; }
LONG screen_cy() { return screen_height; }

// Called with lock() held. The window belongs to the creating thread and goes on top of its
// siblings. If a non-desktop parent is unknown, it is linked nowhere, so WinCreateWindow checks
// the parent first.
Window& new_window(Kind kind, HWND parent, HWND owner, ULONG id, ULONG style) {
  auto w = std::make_unique<Window>();
  w->hwnd = next_hwnd++;
  w->kind = kind;
  w->parent = parent ? parent : HWND_DESKTOP;
  w->owner = owner;
  w->id = id;
  w->style = style;
  w->visible = style & WS_VISIBLE;
  w->enabled = !(style & WS_DISABLED);
  w->thread = std::this_thread::get_id();
  current_queue();  // a window needs a queue on its thread
  Window& ref = *w;
  // The reference is taken before the move, since w is empty afterward.
  windows()[w->hwnd] = std::move(w);
  if (ref.parent == HWND_DESKTOP) {
    zorder().push_back(ref.hwnd);
  } else if (Window* p = find(ref.parent)) {
    p->children.push_back(ref.hwnd);
  }
  return ref;
}

void destroy_locked(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  // Iterates over a copy because each recursive call erases the child from w->children. Children
  // are removed before their parent.
  for (HWND child : std::vector<HWND>(w->children)) destroy_locked(child);
  if (w->parent == HWND_DESKTOP) {
    std::erase(zorder(), hwnd);
  } else if (Window* p = find(w->parent)) {
    std::erase(p->children, hwnd);
  }
  // Records are freed before the erase frees the Window that holds them.
  free_container_records(*w);
  // Windows owned by this one (dialogs of a page, say) stay: the owner only loses them.
  windows().erase(hwnd);
}

// Pre-order: each window comes before its children, so WM_DESTROY reaches parents first.
static void collect_tree_locked(HWND hwnd, std::vector<HWND>& tree) {
  Window* w = find(hwnd);
  if (!w) return;
  tree.push_back(hwnd);
  for (HWND child : w->children) collect_tree_locked(child, tree);
}

void destroy_window(HWND hwnd) {
  // WM_DESTROY goes to the window and then to each descendant while all of them still
  // exist, so a procedure can free what it keeps in its controls (container records).
  std::vector<HWND> tree;
  {
    // The lock is released between collecting the tree and sending WM_DESTROY, since window
    // procedures call Win functions that take lock() themselves. The second pass destroys the tree
    // as it stands then.
    std::lock_guard guard(lock());
    collect_tree_locked(hwnd, tree);
  }
  for (HWND h : tree) WinSendMsg(h, WM_DESTROY, MPVOID, MPVOID);
  {
    std::lock_guard guard(lock());
    destroy_locked(hwnd);
  }
  screen_changed();
}

void raise_locked(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return;
  if (w->parent == HWND_DESKTOP) {
    std::erase(zorder(), hwnd);
    zorder().push_back(hwnd);
  } else if (Window* p = find(w->parent)) {
    std::erase(p->children, hwnd);
    p->children.push_back(hwnd);
  }
}

// The procedure is copied under the lock and called without it, so it can re-enter. An unknown
// handle yields null, and a window without a procedure gets the default handling.
MRESULT call_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PFNWP proc = nullptr;
  {
    std::lock_guard guard(lock());
    Window* w = find(hwnd);
    if (!w) return nullptr;
    proc = w->proc;
  }
  if (!proc) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  return proc(hwnd, msg, mp1, mp2);
}

// Asks the back end to redraw; does nothing when no back end is set.
void screen_changed() {
  if (Backend* b = backend()) b->changed();
}

// The lock orders this with the readers that take it; WinQuerySysValue reads the atomics without
// it.
void set_screen_size(LONG cx, LONG cy) {
  std::lock_guard guard(lock());
  screen_width = cx;
  screen_height = cy;
}

}  // namespace pm

using namespace pm;

BOOL WinRegisterClass(HAB hab, PCSZ class_name, PFNWP window_proc, ULONG class_style,
                      ULONG window_data_bytes) {
  if (!class_name || !window_proc) {
    set_last_error(PMERR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard guard(lock());
  // Only the procedure and the style are kept.
  classes()[class_name] = WindowClass{window_proc, class_style};
  return TRUE;
}

HWND WinCreateWindow(HWND parent, PCSZ class_name, PCSZ window_text, ULONG style, LONG x,
                     LONG y, LONG cx, LONG cy, HWND owner, HWND insert_behind, ULONG id,
                     PVOID control_data, PVOID pres_params) {
  HWND hwnd = 0;
  bool send_create = false;
  {
    std::lock_guard guard(lock());
    if (parent != HWND_DESKTOP && parent != HWND_OBJECT && !find(parent)) {
      set_last_error(PMERR_INVALID_HWND);
      return 0;
    }
    // A throwaway Window only tests whether the name is a system class. The real window gets the
    // control data later.
    Window probe;
    bool system = apply_system_class(probe, class_name, nullptr);
    WindowClass user{};
    if (!system) {
      auto it = class_name ? classes().find(class_name) : classes().end();
      if (it == classes().end()) {
        set_last_error(PMERR_INVALID_PARAMETER);
        return 0;
      }
      user = it->second;
    }
    // An object window is kept as a top-level window of the desktop, so it appears in zorder().
    Window& w = new_window(Kind::Client, parent == HWND_OBJECT ? HWND_DESKTOP : parent,
                           owner, id, style);
    if (system) {
      apply_system_class(w, class_name, control_data);
    } else {
      w.class_name = class_name;
      w.proc = user.proc;
      // Only windows of registered classes receive WM_CREATE; system controls are set up by
      // apply_system_class.
      send_create = true;
    }
    w.text = window_text ? window_text : "";
    w.x = x;
    w.y = y;
    w.cx = cx;
    w.cy = cy;
    // HWND_BOTTOM moves the new handle to the front of its list, the bottom of the z-order;
    // otherwise it stays on top. The parent was checked above, so find(w.parent) is not null.
    if (insert_behind == HWND_BOTTOM) {
      auto& list = w.parent == HWND_DESKTOP ? zorder() : find(w.parent)->children;
      std::erase(list, w.hwnd);
      list.insert(list.begin(), w.hwnd);
    }
    // Each PARAM is a header followed by cb bytes. The walk stops when the next header no longer
    // fits in the block. The font text stops at its first NUL or after cb bytes, and a later
    // PP_FONTNAMESIZE replaces an earlier one.
    if (auto* pp = static_cast<const PRESPARAMS*>(pres_params)) {
      const BYTE* p = reinterpret_cast<const BYTE*>(pp->aparam);
      const BYTE* end = p + pp->cb;
      while (p + offsetof(PARAM, ab) <= end) {
        const PARAM* param = reinterpret_cast<const PARAM*>(p);
        if (param->id == PP_FONTNAMESIZE)
          w.font.assign(reinterpret_cast<const char*>(param->ab),
                        strnlen(reinterpret_cast<const char*>(param->ab), param->cb));
        p += offsetof(PARAM, ab) + param->cb;
      }
    }
    hwnd = w.hwnd;
  }
  if (send_create) {
    // Sent after the lock is released. A non-null result refuses the window, which is destroyed,
    // WM_DESTROY included, before 0 is returned.
    if (WinSendMsg(hwnd, WM_CREATE, MPFROMP(nullptr), MPVOID) != nullptr) {
      WinDestroyWindow(hwnd);  // the procedure refused its creation
      set_last_error(PMERR_CANNOT_CREATE_WINDOW);
      return 0;
    }
  }
  screen_changed();
  return hwnd;
}

HWND WinCreateStdWindow(HWND parent, ULONG frame_style, PULONG create_flags,
                        PCSZ client_class, PCSZ title, ULONG client_style, HMODULE module,
                        ULONG resource_id, PHWND client) {
  ULONG flags = create_flags ? *create_flags : 0;
  HWND frame = 0;
  {
    std::lock_guard guard(lock());
    // The client class is checked first, so an unknown class creates no frame.
    if (client_class && !classes().count(client_class)) {
      set_last_error(PMERR_INVALID_PARAMETER);
      return 0;
    }
    // The frame is made hidden and shown only by the WinSetWindowPos at the end, after its parts
    // exist.
    ULONG style = frame_style & ~WS_VISIBLE;
    if (flags & FCF_SIZEBORDER) style |= FS_SIZEBORDER;
    if (flags & FCF_DLGBORDER) style |= FS_DLGBORDER;
    Window& f = new_window(Kind::Frame, parent, 0, resource_id, style);
    f.proc = frame_proc;
    f.text = title ? title : "";
    // The shell's default position: a large window in the middle of the screen.
    f.cx = screen_cx() * 3 / 4;
    f.cy = screen_cy() * 3 / 4;
    f.x = (screen_cx() - f.cx) / 2;
    f.y = (screen_cy() - f.cy) / 2;
    frame = f.hwnd;
    if (flags & FCF_TITLEBAR) {
      Window& t = new_window(Kind::TitleBar, frame, frame, FID_TITLEBAR, WS_VISIBLE);
      t.proc = titlebar_proc;
    }
  }
  HWND client_hwnd = 0;
  if (client_class) {
    // The client goes to the bottom of the frame's children, under the title bar. FID_CLIENT lets
    // format_frame_locked find it.
    client_hwnd = WinCreateWindow(frame, client_class, nullptr, client_style | WS_VISIBLE, 0,
                                  0, 0, 0, frame, HWND_BOTTOM, FID_CLIENT, nullptr, nullptr);
    if (!client_hwnd) {
      // Destroys the frame with its title bar; *client is not written.
      WinDestroyWindow(frame);
      return 0;
    }
  }
  if (client) *client = client_hwnd;
  // Size the parts and tell the client its size; then show, maximised if asked.
  ULONG swp = SWP_SIZE | SWP_MOVE;
  if (frame_style & WS_VISIBLE) swp |= SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER;
  if (frame_style & WS_MAXIMIZED) swp |= SWP_MAXIMIZE;
  SWP pos;
  WinQueryWindowPos(frame, &pos);
  WinSetWindowPos(frame, HWND_TOP, pos.x, pos.y, pos.cx, pos.cy, swp);
  return frame;
}

BOOL WinDestroyWindow(HWND hwnd) {
  {
    std::lock_guard guard(lock());
    // Only checks the handle; destroy_window takes the lock again itself.
    if (!find_checked(hwnd)) return FALSE;
  }
  destroy_window(hwnd);
  return TRUE;
}

BOOL WinIsWindow(HAB hab, HWND hwnd) {
  std::lock_guard guard(lock());
  return find(hwnd) != nullptr;
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  std::lock_guard guard(lock());
  // Any existing window gives anchor block 1.
  return find(hwnd) != nullptr ? 1 : 0;
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CLOSE:
      // A window closed by the user ends its thread's message loop.
      WinPostMsg(0, WM_QUIT, MPVOID, MPVOID);
      return nullptr;
    case WM_SYSCOMMAND:
      // Posting WM_CLOSE back lets the window's own procedure decide whether to close.
      if (SHORT1FROMMP(mp1) == SC_CLOSE) WinPostMsg(hwnd, WM_CLOSE, MPVOID, MPVOID);
      return nullptr;
    case WM_SETICON: {
      std::lock_guard guard(lock());
      // mp1 carries the icon handle.
      if (Window* w = find(hwnd)) w->icon = (HPOINTER)(uintptr_t)mp1;
      return MRFROMLONG(TRUE);
    }
    default:
      return nullptr;
  }
}

// Searches direct children only, bottom to top, and returns the first with the id. No match gives
// 0 without recording an error.
HWND WinWindowFromID(HWND parent, ULONG id) {
  std::lock_guard guard(lock());
  Window* p = find_checked(parent);
  if (!p) return 0;
  for (HWND h : p->children)
    if (Window* c = find(h); c && c->id == id) return h;
  return 0;
}

HWND WinQueryWindow(HWND hwnd, LONG relation) {
  std::lock_guard guard(lock());
  Window* w = find_checked(hwnd);
  if (!w) return 0;
  switch (relation) {
    case QW_PARENT:
      return w->parent;
    case QW_OWNER:
      return w->owner;
    case QW_TOP:
      return w->children.empty() ? 0 : w->children.back();
    case QW_BOTTOM:
      return w->children.empty() ? 0 : w->children.front();
    default:
      return 0;
  }
}

// Sets only this window's flag; WinIsWindowVisible combines the flags of the ancestors.
BOOL WinShowWindow(HWND hwnd, BOOL show) {
  {
    std::lock_guard guard(lock());
    Window* w = find_checked(hwnd);
    if (!w) return FALSE;
    w->visible = show;
  }
  screen_changed();
  return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  std::lock_guard guard(lock());
  // Climbs parents until a handle is not in the table. Any hidden ancestor makes the window
  // invisible, and an unknown handle gives FALSE.
  for (Window* w = find(hwnd); w; w = find(w->parent))
    if (!w->visible) return FALSE;
  return find(hwnd) != nullptr;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  {
    std::lock_guard guard(lock());
    Window* w = find_checked(hwnd);
    if (!w) return FALSE;
    w->enabled = enable;
  }
  screen_changed();
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  std::lock_guard guard(lock());
  Window* w = find(hwnd);
  return w && w->enabled;
}

BOOL WinSetWindowText(HWND hwnd, PCSZ text) {
  {
    std::lock_guard guard(lock());
    Window* w = find_checked(hwnd);
    if (!w) return FALSE;
    std::string value = text ? text : "";
    // An entry field's text is cut at its text limit, and a multi-line editor keeps its text in
    // mle_text.
    if (w->kind == Kind::Entry && value.size() > w->text_limit) value.resize(w->text_limit);
    if (w->kind == Kind::Mle) {
      w->mle_text = value;
    } else {
      w->text = value;
    }
    // A frame's title bar shows the frame's text.
    if (w->kind == Kind::Frame)
      for (HWND h : w->children)
        if (Window* c = find(h); c && c->id == FID_TITLEBAR) c->text = value;
  }
  screen_changed();
  return TRUE;
}

// Copies at most buffer_size - 1 bytes plus a NUL and returns the bytes copied. Example: "Hello"
// into a buffer of 4 gives "Hel" and 3.
LONG WinQueryWindowText(HWND hwnd, LONG buffer_size, PCH buffer) {
  std::lock_guard guard(lock());
  Window* w = find_checked(hwnd);
  if (!w || !buffer || buffer_size <= 0) return 0;
  const std::string& text = w->kind == Kind::Mle ? w->mle_text : w->text;
  size_t n = std::min<size_t>(text.size(), static_cast<size_t>(buffer_size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<LONG>(n);
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  std::lock_guard guard(lock());
  Window* w = find_checked(hwnd);
  if (!w) return 0;
  // The full length, which may exceed what WinQueryWindowText copies into a small buffer.
  return static_cast<LONG>(w->kind == Kind::Mle ? w->mle_text.size() : w->text.size());
}

BOOL WinSetDlgItemText(HWND dlg, ULONG id, PCSZ text) {
  // Looks only at direct children of dlg; a missing item gives FALSE.
  HWND item = WinWindowFromID(dlg, id);
  return item ? WinSetWindowText(item, text) : FALSE;
}

ULONG WinQueryDlgItemText(HWND dlg, ULONG id, LONG buffer_size, PSZ buffer) {
  HWND item = WinWindowFromID(dlg, id);
  if (!item) return 0;
  return static_cast<ULONG>(WinQueryWindowText(item, buffer_size, buffer));
}

BOOL WinQueryWindowPos(HWND hwnd, PSWP swp) {
  std::lock_guard guard(lock());
  Window* w = find_checked(hwnd);
  if (!w || !swp) return FALSE;
  *swp = SWP{};
  swp->x = w->x;
  swp->y = w->y;
  swp->cx = w->cx;
  swp->cy = w->cy;
  swp->hwnd = hwnd;
  if (w->visible) swp->fl |= SWP_SHOW;
  if (w->maximized) swp->fl |= SWP_MAXIMIZE;
  return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insert_behind, LONG x, LONG y, LONG cx, LONG cy,
                     ULONG flags) {
  bool resized = false;
  LONG old_cx = 0, old_cy = 0, new_cx = 0, new_cy = 0;
  HWND client = 0;
  LONG client_cx = 0, client_cy = 0;
  {
    std::lock_guard guard(lock());
    Window* w = find_checked(hwnd);
    if (!w) return FALSE;
    old_cx = w->cx;
    old_cy = w->cy;
    // Maximising replaces the given position and size and keeps the size border off screen.
    // Example: a 640 by 400 screen with a border of 4 gives x = y = -4, cx 648 and cy 408.
    // SWP_RESTORE only clears the flag and leaves the size as it is.
    if (flags & SWP_MAXIMIZE) {
      // As on PM, the sizing border of a maximised frame lies outside the screen.
      bool sizing = w->style & FS_SIZEBORDER;
      LONG bx = sizing ? SIZEBORDER_CX : 0, by = sizing ? SIZEBORDER_CY : 0;
      x = -bx;
      y = -by;
      cx = screen_cx() + 2 * bx;
      cy = screen_cy() + 2 * by;
      flags |= SWP_MOVE | SWP_SIZE;
      w->maximized = true;
    } else if (flags & SWP_RESTORE) {
      w->maximized = false;
    }
    if (flags & SWP_MOVE) {
      w->x = x;
      w->y = y;
    }
    if (flags & SWP_SIZE) {
      w->cx = std::max<LONG>(0, cx);
      w->cy = std::max<LONG>(0, cy);
    }
    if (flags & SWP_SHOW) w->visible = true;
    if (flags & SWP_HIDE) w->visible = false;
    // Among insert_behind values, only HWND_TOP raises the window; SWP_ACTIVATE raises it whatever
    // insert_behind is.
    if ((flags & SWP_ZORDER && insert_behind == HWND_TOP) || flags & SWP_ACTIVATE)
      raise_locked(hwnd);
    new_cx = w->cx;
    new_cy = w->cy;
    // Maximising always tells the window its size, so that a window maximised at
    // creation lays out what it created afterwards.
    resized = new_cx != old_cx || new_cy != old_cy || (flags & SWP_MAXIMIZE);
    // Frames are re-laid out on every call, resized or not.
    if (w->kind == Kind::Frame) {
      client = format_frame_locked(*w);
      if (Window* c = find(client)) {
        client_cx = c->cx;
        client_cy = c->cy;
      }
    }
  }
  // Sent after the lock is released. The frame gets its old and new size, and the client gets 0, 0
  // as its old size and its new size.
  if (resized) {
    WinSendMsg(hwnd, WM_SIZE, MPFROM2SHORT(old_cx, old_cy), MPFROM2SHORT(new_cx, new_cy));
    if (client) WinSendMsg(client, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(client_cx, client_cy));
  }
  screen_changed();
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, PRECTL rect) {
  std::lock_guard guard(lock());
  Window* w = find_checked(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECTL{0, 0, w->cx, w->cy};
  return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, PRECTL rect, BOOL include_children) {
  // Any invalidation only notifies the back end; the rectangle plays no part.
  screen_changed();
  return TRUE;
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, PVOID value) {
  std::lock_guard guard(lock());
  Window* w = find_checked(hwnd);
  if (!w) return FALSE;
  // Only the font is kept, cut at its first NUL or after size bytes. Other ids are accepted and
  // return TRUE.
  if (id == PP_FONTNAMESIZE && value)
    w->font.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
  return TRUE;
}

BOOL WinSetFocus(HWND desktop, HWND hwnd) {
  std::lock_guard guard(lock());
  // Stores nothing; returns whether the window exists.
  return find(hwnd) != nullptr;
}

// Constant metrics in cell units, apart from the screen size, which is read from the atomics
// without the lock.
LONG WinQuerySysValue(HWND desktop, LONG index) {
  switch (index) {
    case SV_CXSCREEN:
      return screen_cx();
    case SV_CYSCREEN:
      return screen_cy();
    case SV_CXSIZEBORDER:
      return SIZEBORDER_CX;
    case SV_CYSIZEBORDER:
      return SIZEBORDER_CY;
    case SV_CYTITLEBAR:
      return TITLEBAR_CY;
    case SV_CXVSCROLL:
    case SV_CXBORDER:
      return CELL_CX;
    case SV_CYHSCROLL:
    case SV_CYBORDER:
      return CELL_CY;
    case SV_CXDLGFRAME:
    case SV_CYDLGFRAME:
      return 0;  // a dialog's border lies on its outermost pixels
    case SV_CXICON:
      return 2 * CELL_CX;
    case SV_CYICON:
      return CELL_CY;
    default:
      return 0;
  }
}
