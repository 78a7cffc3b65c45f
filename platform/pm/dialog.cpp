// Modal dialogs from the templates of the program's resources.
#include "platform/pm/pm_internal.h"
#include "platform/pm/templates.h"

namespace pm {

namespace {

// Maps a template control kind to the system class it is built from; any kind not listed here,
// such as text, groupbox or bitmap, becomes a static control.
PCSZ class_of(const std::string& kind) {
  if (kind == "pushbutton" || kind == "checkbox" || kind == "radiobutton") return WC_BUTTON;
  if (kind == "entry") return WC_ENTRYFIELD;
  if (kind == "mle") return WC_MLE;
  if (kind == "slider") return WC_SLIDER;
  if (kind == "combobox") return WC_COMBOBOX;
  if (kind == "container") return WC_CONTAINER;
  return WC_STATIC;
}

// Style bits the kind needs on top of the template's own style; kinds not listed here, a
// pushbutton among them, add none.
ULONG base_style(const std::string& kind) {
  if (kind == "checkbox") return BS_AUTOCHECKBOX;
  if (kind == "radiobutton") return BS_AUTORADIOBUTTON;
  if (kind == "text") return SS_TEXT;
  if (kind == "groupbox") return SS_GROUPBOX;
  if (kind == "bitmap") return SS_BITMAP;
  return 0;
}

// Builds the dialog window and its controls, hidden (lock held).
HWND build_dialog_locked(const DialogTemplate& t, HWND parent, HWND owner, PFNWP dlg_proc) {
  // The frame is made without WS_VISIBLE so that WM_INITDLG can run before anything is shown; the
  // template's dialog units become pixels, so a cx of 100 gives 200 pixels.
  Window& d = new_window(Kind::Frame, parent, owner, t.id, t.style & ~WS_VISIBLE);
  d.is_dialog = true;
  d.template_id = t.id;
  d.proc = dlg_proc;
  d.text = t.title;
  d.font = t.font;
  d.x = t.x * DU_X;
  d.y = t.y * DU_Y;
  d.cx = t.cx * DU_X;
  d.cy = t.cy * DU_Y;
  HWND dlg = d.hwnd;
  if (t.style & FCF_TITLEBAR) {
    Window& bar = new_window(Kind::TitleBar, dlg, dlg, FID_TITLEBAR, WS_VISIBLE);
    bar.proc = titlebar_proc;
    bar.text = t.title;
    bar.x = 0;
    // The bar fills the last TITLEBAR_CY pixels of the frame's height: with a cy of 200 pixels,
    // its y is 184.
    bar.y = d.cy - TITLEBAR_CY;
    bar.cx = d.cx;
    bar.cy = TITLEBAR_CY;
  }
  for (const ControlTemplate& c : t.controls) {
    // Every control starts as Kind::Static; apply_system_class then sets the real kind and
    // procedure from the class name.
    Window& w = new_window(Kind::Static, dlg, dlg, c.id, c.style | base_style(c.kind) | WS_VISIBLE);
    w.enabled = !(c.style & WS_DISABLED);
    apply_system_class(w, class_of(c.kind), nullptr);
    w.x = c.x * DU_X;
    w.y = c.y * DU_Y;
    w.cx = c.cx * DU_X;
    w.cy = c.cy * DU_Y;
    // A control with no font of its own takes the dialog's font.
    w.font = c.font.empty() ? t.font : c.font;
    // Bitmap text of the form "#12" names resource 12. A lone "#" is kept as text, and "#x" parses
    // to 0 because strtoul stops at the first non-digit.
    if (c.kind == "bitmap" && c.text.size() > 1 && c.text[0] == '#')
      w.resource_id = static_cast<ULONG>(std::strtoul(c.text.c_str() + 1, nullptr, 10));
    else
      w.text = c.text;
    // A limit of 0 leaves the entry field's default limit of 32.
    if (c.kind == "entry" && c.limit) w.text_limit = c.limit;
  }
  return dlg;
}

}  // namespace

}  // namespace pm

using namespace pm;

ULONG WinDlgBox(HWND parent, HWND owner, PFNWP dlg_proc, HMODULE module, ULONG id,
                PVOID create_params) {
  const DialogTemplate* t = find_template(id);
  // A nonzero module is refused, so only the program's own templates load.
  if (!t || module != 0) {
    set_last_error(PMERR_RESOURCE_NOT_FOUND);
    return DID_ERROR;
  }
  HWND dlg = 0;
  {
    std::lock_guard guard(lock());
    // The window is built under the lock, but WM_INITDLG is sent after the lock is released,
    // because window procedures run without it.
    dlg = build_dialog_locked(*t, parent, owner, dlg_proc);
  }
  call_proc(dlg, WM_INITDLG, MPVOID, MPFROMP(create_params));

  // Shown once initialised, on top, unless WM_INITDLG already dismissed it.
  std::string title;
  bool dismissed = false;
  {
    std::lock_guard guard(lock());
    Window* w = find(dlg);
    // The dialog procedure may dismiss or destroy the dialog during WM_INITDLG; then it is never
    // shown and no modal loop runs.
    dismissed = !w || w->dismissed;
    if (w && !dismissed) {
      if (!w->visible) {
        w->visible = true;
        raise_locked(dlg);
      }
      title = w->text;
    }
  }
  if (!dismissed) {
    transcript("[Dialog] " + std::to_string(id) + " " + escape_text(title));
    screen_changed();
    // This runs the thread's messages until WinDismissDlg marks the dialog or the window is gone.
    modal_loop([dlg] {
      Window* w = find(dlg);
      return !w || w->dismissed;
    });
  }
  ULONG result = DID_ERROR;
  {
    std::lock_guard guard(lock());
    // If the window is already gone, the result stays DID_ERROR.
    if (Window* w = find(dlg)) result = w->result;
  }
  destroy_window(dlg);
  return result;
}

BOOL WinDismissDlg(HWND dlg, ULONG result) {
  {
    std::lock_guard guard(lock());
    // Only dialogs can be dismissed; other windows give FALSE.
    Window* w = find_checked(dlg);
    if (!w || !w->is_dialog) return FALSE;
    w->dismissed = true;
    w->result = result;
    w->visible = false;
    // This wakes the owning thread so that its modal loop checks the dismissed flag again.
    if (Queue* q = queue_of(w->thread)) wake(*q);
  }
  screen_changed();
  return TRUE;
}

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      return nullptr;
    case WM_CLOSE:
      // Closing a dialog is its Cancel command.
      WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
      return nullptr;
    case WM_COMMAND:
      // Any command dismisses the dialog with the command id as its result, for example DID_OK.
      WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
      return nullptr;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}
