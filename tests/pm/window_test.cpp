// A standard frame window on a thread of its own, as the text viewer uses it: creation
// messages, the maximised frame, a child laid over the client, closing ends the loop.
#include <atomic>
#include <cstring>
#include <thread>

#include "pm_fixture.h"

namespace {

LONG border_cx = -1, border_cy = -1;
std::atomic<int> sizes_seen{0};

MRESULT view_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      border_cx = WinQuerySysValue(HWND_DESKTOP, SV_CXSIZEBORDER);
      border_cy = WinQuerySysValue(HWND_DESKTOP, SV_CYSIZEBORDER);
      return 0;
    case WM_SIZE: {
      ++sizes_seen;
      HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      WinSetWindowPos(WinWindowFromID(frame, 999), HWND_TOP, border_cx, border_cy,
                      SHORT1FROMMP(mp2), SHORT2FROMMP(mp2), SWP_SIZE | SWP_MOVE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

struct Seen {
  SWP client, mle;
  std::string title, font;
  bool loop_ended = false;
};

void viewer_like_thread(Seen* seen) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "VIEWTEST", view_proc, CS_SIZEREDRAW, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_SHELLPOSITION | FCF_TASKLIST;
  HWND client = 0;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | WS_MAXIMIZED, &flags, "VIEWTEST", "notes.txt",
                                  0, 0, 0, &client);
  struct {
    ULONG cb;
    PARAM param;
    char rest[16];
  } pp{};
  pp.param.id = PP_FONTNAMESIZE;
  pp.param.cb = 11;
  std::memcpy(pp.param.ab, "9.Warpsans", 11);
  pp.cb = sizeof(PARAM) + 16;
  HWND mle = WinCreateWindow(frame, WC_MLE, "", WS_VISIBLE | MLS_WORDWRAP | MLS_BORDER | MLS_VSCROLL | MLS_READONLY,
                             0, 0, 100, 100, frame, HWND_TOP, 999, nullptr, &pp);
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE | SWP_ZORDER | SWP_ACTIVATE | SWP_SHOW);
  WinQueryWindowPos(client, &seen->client);
  WinQueryWindowPos(mle, &seen->mle);
  pm::View v;
  pm::snapshot_window(mle, v);
  seen->font = v.font;
  QMSG m;
  while (WinGetMsg(hab, &m, 0, 0, 0)) WinDispatchMsg(hab, &m);
  seen->loop_ended = true;
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

class WindowTest : public PmTest {};

// The test thread keeps no queue here: a thread with a queue that waits outside PM (in
// join) counts as busy, and the user would wait for it.
TEST(WindowThread, AViewerFrameIsMaximisedLaidOutAndClosedByTheUser) {
  Seen seen;
  pm::test::use_script("window \"notes.txt\" close\n");
  std::thread t(viewer_like_thread, &seen);
  t.join();
  EXPECT_TRUE(seen.loop_ended);
  EXPECT_EQ(border_cx, 8);
  EXPECT_EQ(border_cy, 16);
  EXPECT_GE(sizes_seen, 1);
  // The client fills the screen below the title bar; the MLE lies exactly over it.
  EXPECT_EQ(seen.client.cx, WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
  EXPECT_EQ(seen.client.cy, WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - 16);
  EXPECT_EQ(seen.mle.x, seen.client.x);
  EXPECT_EQ(seen.mle.y, seen.client.y);
  EXPECT_EQ(seen.mle.cx, seen.client.cx);
  EXPECT_EQ(seen.mle.cy, seen.client.cy);
  EXPECT_EQ(seen.font, "9.Warpsans");
  EXPECT_EQ(pm::top_window(), 0u);  // the frame went with its thread's queue
  EXPECT_EQ(pm::test::failure(), "");
}

TEST_F(WindowTest, FailedCreationsReportTheirError) {
  EXPECT_EQ(WinCreateWindow(HWND_DESKTOP, "NO SUCH CLASS", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr), 0u);
  EXPECT_NE(WinGetLastError(hab), 0u);
  EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, 0, 9999), 0u);
  EXPECT_EQ(WinGetLastError(hab), ULONG(PMERR_RESOURCE_NOT_FOUND));
  EXPECT_EQ(WinGetLastError(hab), 0u);  // reading the error clears it
}

}  // namespace
