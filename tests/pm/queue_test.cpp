// Message queues: WinSendMsg across threads waits for the owner's window procedure and
// never deadlocks, whichever loop the owner is in.
#include <atomic>
#include <thread>

#include "pm_fixture.h"
#include "platform/crt.h"

namespace {

// Shared between the worker thread and the dialog procedures; each test resets what it relies on.
std::atomic<int> progress_seen{0};
std::atomic<bool> handled_on_owner{false};
std::thread::id owner_thread;
std::atomic<ULONG> removal_answer{0};
std::atomic<bool> worker_returned{false};
// Set at WM_INITDLG before the worker starts, so the worker always sends to a valid page.
HWND page = 0;

// A worker like the installation thread: progress messages, then "finished".
void install_like_worker(void*) {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  // Each WinSendMsg blocks until page_proc has returned on the dialog's thread.
  for (int i = 0; i < 50; ++i) WinSendMsg(page, WM_USER, MPVOID, MPVOID);
  WinSendMsg(page, WM_USER + 1, MPVOID, MPVOID);
  worker_returned = true;
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

MRESULT page_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      page = hwnd;
      _beginthread(install_like_worker, nullptr, 0x8000, nullptr);
      return 0;
    case WM_USER:
      // Counted only when handled on the thread that owns the dialog, so 50 shows every send ran
      // there.
      if (std::this_thread::get_id() == owner_thread) ++progress_seen;
      return 0;
    case WM_USER + 1:
      // A modal message box while the worker waits in its WinSendMsg.
      removal_answer = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Delete the copied files?", "Setup",
                                     0, MB_YESNO | MB_INFORMATION | MB_SYSTEMMODAL | MB_MOVEABLE);
      // The page is dismissed with 7, but only after the message box returns, while the worker is
      // still blocked in its send.
      WinDismissDlg(hwnd, 7);
      return 0;
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

class QueueTest : public PmTest {};

TEST_F(QueueTest, WorkerSendsWaitForTheDialogThreadEvenUnderAMessageBox) {
  owner_thread = std::this_thread::get_id();
  progress_seen = 0;
  worker_returned = false;
  // Answers the box whose text starts with "Delete" with No.
  pm::test::use_script("msgbox \"Delete*\" no\n");
  ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, page_proc, 0, 269, nullptr);
  EXPECT_EQ(result, 7u);
  EXPECT_EQ(progress_seen, 50);
  EXPECT_EQ(removal_answer, ULONG(MBID_NO));
  // The worker's last send returned only after the handler (and its box) had ended.
  for (int i = 0; i < 1000 && !worker_returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(worker_returned);
}

std::atomic<bool> sent_handled{false};
HWND client = 0;

MRESULT client_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 2) {
    // Records whether the send from the worker was handled on the main thread.
    handled_on_owner = std::this_thread::get_id() == owner_thread;
    sent_handled = true;
    return MRFROMLONG(1234);
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(QueueTest, AMessageBoxLoopHandlesMessagesSentFromAnotherThread) {
  owner_thread = std::this_thread::get_id();
  sent_handled = false;
  ASSERT_TRUE(WinRegisterClass(hab, "QTEST", client_proc, CS_SIZEREDRAW, 0));
  client = WinCreateWindow(HWND_DESKTOP, "QTEST", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, nullptr, nullptr);
  ASSERT_NE(client, 0u);
  std::atomic<LONG> reply{0};
  // The user answers the box only once the worker's message has been handled.
  pm::test::use_user([](HWND top) {
    if (sent_handled) pm::user::answer(top, MBID_OK);
    return true;
  });
  std::thread worker([&] {
    HAB h = WinInitialize(0);
    HMQ q = WinCreateMsgQueue(h, 0);
    // Blocks until the main thread, which is inside WinMessageBox, runs client_proc; the
    // message-box loop has to dispatch it.
    reply = static_cast<LONG>(LONGFROMMR(WinSendMsg(client, WM_USER + 2, MPVOID, MPVOID)));
    WinDestroyMsgQueue(q);
    WinTerminate(h);
  });
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "Waiting", "Setup", 0, MB_OK), ULONG(MBID_OK));
  worker.join();
  EXPECT_EQ(reply, 1234);
  EXPECT_TRUE(handled_on_owner);
  WinDestroyWindow(client);
}

// Two threads sending to each other: the waiting sender handles the nested message.
HWND main_window = 0;
HWND worker_window = 0;
std::atomic<int> nested_calls{0};

MRESULT ping_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_USER + 3) {
    // Counts both sides: main to worker window, then worker window back to main window, for a
    // total of 2.
    ++nested_calls;
    // The worker's window asks the main window back while main waits for it.
    if (hwnd == worker_window) return WinSendMsg(main_window, WM_USER + 3, MPVOID, MPVOID);
    return MRFROMLONG(77);
  }
  if (msg == WM_USER + 4) {
    // Window 0 posts WM_QUIT to the current thread's queue, which is the worker's, ending its
    // WinGetMsg loop.
    WinPostMsg(0, WM_QUIT, MPVOID, MPVOID);
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(QueueTest, MutualSendsDoNotDeadlock) {
  nested_calls = 0;
  ASSERT_TRUE(WinRegisterClass(hab, "PING", ping_proc, 0, 0));
  main_window = WinCreateWindow(HWND_DESKTOP, "PING", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    HAB h = WinInitialize(0);
    HMQ q = WinCreateMsgQueue(h, 0);
    worker_window = WinCreateWindow(HWND_DESKTOP, "PING", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 2, nullptr, nullptr);
    ready = true;
    QMSG m;
    while (WinGetMsg(h, &m, 0, 0, 0)) WinDispatchMsg(h, &m);
    WinDestroyMsgQueue(q);
    WinTerminate(h);
  });
  while (!ready) std::this_thread::yield();
  MRESULT r = WinSendMsg(worker_window, WM_USER + 3, MPVOID, MPVOID);
  EXPECT_EQ(LONGFROMMR(r), 77u);
  EXPECT_EQ(nested_calls, 2);
  WinSendMsg(worker_window, WM_USER + 4, MPVOID, MPVOID);
  worker.join();
  EXPECT_FALSE(WinIsWindow(hab, worker_window));  // gone with its thread's queue
  WinDestroyWindow(main_window);
}

TEST_F(QueueTest, GetMsgReturnsPostedMessagesInOrderAndFalseForQuit) {
  ASSERT_TRUE(WinRegisterClass(hab, "POST", WinDefWindowProc, 0, 0));
  HWND w = WinCreateWindow(HWND_DESKTOP, "POST", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 1, nullptr, nullptr);
  // Two posts and a quit must come out in the order they were posted.
  WinPostMsg(w, WM_USER, MPFROMSHORT(1), MPVOID);
  WinPostMsg(w, WM_USER, MPFROMSHORT(2), MPVOID);
  WinPostMsg(0, WM_QUIT, MPVOID, MPVOID);
  QMSG m;
  ASSERT_TRUE(WinGetMsg(hab, &m, 0, 0, 0));
  EXPECT_EQ(SHORT1FROMMP(m.mp1), 1);
  ASSERT_TRUE(WinGetMsg(hab, &m, 0, 0, 0));
  EXPECT_EQ(SHORT1FROMMP(m.mp1), 2);
  // WM_QUIT makes WinGetMsg return false, yet still fills in the message.
  EXPECT_FALSE(WinGetMsg(hab, &m, 0, 0, 0));
  EXPECT_EQ(m.msg, ULONG(WM_QUIT));
  WinDestroyWindow(w);
}

}  // namespace

namespace {

TEST_F(QueueTest, AThreadThatEndedWithItsQueueDoesNotHoldTheUserBack) {
  // This thread exits without destroying its queue; a dialog afterwards must still get its script
  // step and return.
  std::thread([] {
    HAB h = WinInitialize(0);
    WinCreateMsgQueue(h, 0);  // and never destroyed
  }).join();
  pm::test::use_script("269 press 265\n");
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 269, nullptr), 265u);
}

}  // namespace
