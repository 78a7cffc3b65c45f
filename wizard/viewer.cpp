// The text viewer window (class "VIEW") with its read-only MLE 999.
#include "wizard/viewer.h"

#include <cstring>

#include "core/messages.h"
#include "core/state.h"
#include "wizard/mle_import.h"
#include "wizard/pages.h"
#include "platform/crt.h"

namespace {

// WM_SIZE finds the MLE through the frame by this ID, so creation and lookup must use the same
// value.
const ULONG viewer_mle_id = 999;

// Sizing-border sizes, taken when the client window is created.
LONG border_cx = 0, border_cy = 0;

// The font presentation parameter of the MLE.
struct FontPresParam {
  // cb counts the id and size fields plus the font bytes, but not itself.
  ULONG cb;
  ULONG id;
  ULONG size;
  char font[12];
};

}  // namespace

MRESULT viewer_window_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      // The border sizes are read once and used to place the MLE inside the frame's sizing border.
      border_cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
      border_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
      return 0;
    case WM_SIZE: {
      // The MLE is the frame's child; it lies exactly over the client area.
      HWND mle = WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), viewer_mle_id);
      RECTL client;
      WinQueryWindowRect(hwnd, &client);
      // In frame coordinates, the MLE starts just inside the sizing border and takes the client's
      // width and height.
      if (mle != NULLHANDLE)
        WinSetWindowPos(mle, NULLHANDLE, border_cx, border_cy, client.xRight - client.xLeft,
                        client.yTop - client.yBottom, SWP_MOVE | SWP_SIZE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

HWND open_viewer_window(const char* file_name, HAB anchor) {
  // With CS_SIZEREDRAW, the whole client is redrawn on every resize.
  WinRegisterClass(anchor, "VIEW", viewer_window_proc, CS_SIZEREDRAW, 0);
  ULONG frame_flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                      FCF_SHELLPOSITION | FCF_TASKLIST;
  HWND client = NULLHANDLE;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, &frame_flags, "VIEW", file_name, 0,
                                  NULLHANDLE, 0, &client);
  if (frame == NULLHANDLE) return NULLHANDLE;

  FontPresParam font = {};
  font.id = PP_FONTNAMESIZE;
  strcpy(font.font, "9.Warpsans");
  // For "9.Warpsans", size is 11 including the terminator, and cb is 4 + 4 + 11 = 19.
  font.size = strlen(font.font) + 1;
  font.cb = sizeof font.id + sizeof font.size + font.size;
  HWND mle = WinCreateWindow(frame, WC_MLE, "",
                             WS_VISIBLE | MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL | MLS_READONLY, 0, 0, 100,
                             100, frame, HWND_TOP, viewer_mle_id, nullptr, &font);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_ZORDER | SWP_SHOW | SWP_ACTIVATE);
  WinShowWindow(mle, TRUE);
  if (mle == NULLHANDLE) {
    message_box("Error %lu while creating MLE window.", WinGetLastError(anchor));
    return frame;
  }
  // If the file cannot be opened, the window stays open with an empty MLE.
  FILE* text = fopen(file_name, "rb");
  if (text == nullptr) return frame;
  import_text(mle, text);
  fclose(text);
  return frame;
}

void viewer_thread(void* file_name) {
  const char* name = static_cast<const char*>(file_name);
  HAB anchor = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(anchor, 0);
  HWND frame = open_viewer_window(name, anchor);
  // open_viewer_window has already imported the text, so removing the file leaves the window's
  // contents in place.
  remove(name);  // extracted for this viewing only
  // Without a frame there is nothing to close: the viewer ends at once.
  if (frame != NULLHANDLE) {
    QMSG message;
    while (WinGetMsg(anchor, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(anchor, &message);
  }
  // The message is sent to whichever page is current when the viewer ends, and viewer_closed
  // re-enables that page's buttons.
  WinSendMsg(current_page_window, WM_VIEWER_CLOSED, MPVOID, MPVOID);
  WinDestroyMsgQueue(queue);
  WinTerminate(anchor);
}
