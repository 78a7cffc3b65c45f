// WinDlgBox: templates, the modal loop, dismissal, the transcript, dialogs of two threads.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "pm_fixture.h"
#include "platform/crt.h"

namespace {

// Filled by recording_proc; SetUp resets all but `init_params`, which every WM_INITDLG overwrites.
std::vector<ULONG> messages;
PVOID init_params = nullptr;
ULONG dismiss_with = 0;
HWND button_at_destroy = 0;

// Records only init, command, control and destroy messages, in the order they come.
MRESULT recording_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG || msg == WM_COMMAND || msg == WM_CONTROL || msg == WM_DESTROY) messages.push_back(msg);
  if (msg == WM_INITDLG) init_params = PVOIDFROMMP(mp2);
  if (msg == WM_DESTROY) button_at_destroy = WinWindowFromID(hwnd, 266);
  if (msg == WM_COMMAND) {
    // Adding `dismiss_with` marks the result as coming from this procedure: 1000 + 266 = 1266.
    WinDismissDlg(hwnd, dismiss_with + SHORT1FROMMP(mp1));
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    messages.clear();
    dismiss_with = 0;
    button_at_destroy = 0;
  }
};

TEST_F(DialogTest, MissingTemplateGivesDidErrorWithoutCallingTheProcedure) {
  pm::test::use_script("");
  // Neither 9999 nor 333 has a template, so both fail before any message is sent.
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recording_proc, 0, 9999, nullptr), ULONG(DID_ERROR));
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recording_proc, 0, 333, nullptr), ULONG(DID_ERROR));
  EXPECT_TRUE(messages.empty());
}

TEST_F(DialogTest, TheLoopRunsUntilDismissedAndReturnsTheResult) {
  pm::test::use_script("269 press 266\n");
  int data = 5;
  testing::internal::CaptureStderr();
  dismiss_with = 1000;
  ULONG result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, recording_proc, 0, 269, &data);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 1266u);
  EXPECT_EQ(init_params, &data);
  // WM_DESTROY comes while the controls still exist, so a page can free what they hold.
  EXPECT_EQ(messages, (std::vector<ULONG>{WM_INITDLG, WM_COMMAND, WM_DESTROY}));
  EXPECT_NE(button_at_destroy, 0u);
  // The transcript on stderr names the dialog when shown and then the user's step.
  EXPECT_NE(err.find("[Dialog] 269 Installer\n[User] 269 press 266\n"), std::string::npos) << err;
  EXPECT_EQ(pm::top_window(), 0u);  // the dialog is gone
}

MRESULT dismiss_at_init(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    // Dismissed before it is shown, so the empty script is never consulted and WinDlgBox returns
    // 3.
    WinDismissDlg(hwnd, 3);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogTest, DismissedDuringInitIsNeverShown) {
  pm::test::use_script("");  // any shown dialog would be a failure
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, dismiss_at_init, 0, 331, nullptr), 3u);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("[Dialog]"), std::string::npos);
}

TEST_F(DialogTest, ClosingADialogWithTheDefaultProcedureCancelsIt) {
  pm::test::use_script("269 close\n");
  // With no procedure of its own, closing the dialog yields DID_CANCEL.
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 269, nullptr), ULONG(DID_CANCEL));
}

TEST_F(DialogTest, ScriptAndScreenDisagreeingIsAFailure) {
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"", "no action in the user script for dialog 341"},
      {"330 press 371\n", "does not fit dialog 341"},
      {"341 press 370\n", "control 370 of dialog 341 is disabled"},
      {"341 press 999\n", "dialog 341 has no control 999"},
      {"341 type 362 \"x\"\n", "control 362 is not an entry field"},
  };
  for (const Case& c : cases) {
    pm::test::use_script(c.script);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 341, nullptr), ULONG(DID_ERROR));
    // pm::test::failure() holds the reason for the last DID_ERROR.
    EXPECT_NE(pm::test::failure().find(c.expected), std::string::npos) << c.script << pm::test::failure();
  }
  // Without this, TearDown would find the last case's failure still set.
  pm::test::use_script("");  // clears the failure for the fixture
}

// A dialog of a worker thread over the main thread's dialog, like the overwrite prompt
// over the progress page.
std::atomic<ULONG> worker_result{0};

MRESULT prompt_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    ULONG id = SHORT1FROMMP(mp1);
    // Maps the pressed control to a result: 265 to 0, 268 to 1, 266 to 2, anything else to 3.
    WinDismissDlg(hwnd, id == 265 ? 0 : id == 268 ? 1 : id == 266 ? 2 : 3);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Like the installation thread asking before it overwrites a file.
void prompt_worker(void* page) {
  // The page handle travels through the thread argument as an integer.
  HWND hwnd = HWND(uintptr_t(page));
  // The worker thread needs its own anchor block and queue before it can run a dialog.
  HAB h = WinInitialize(0);
  HMQ q = WinCreateMsgQueue(h, 0);
  worker_result = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, prompt_proc, 0, 269, nullptr);
  // Enables 371 on the page, for the script's final press. The send waits until the page procedure
  // has run on the main thread.
  WinSendMsg(hwnd, WM_USER + 1, MPVOID, MPVOID);
  WinDestroyMsgQueue(q);
  WinTerminate(h);
}

MRESULT progress_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    _beginthread(prompt_worker, nullptr, 0x8000, reinterpret_cast<void*>(uintptr_t(hwnd)));
    return 0;
  }
  if (msg == WM_USER + 1) {
    WinEnableControl(hwnd, 371, TRUE);
    return 0;
  }
  if (msg == WM_COMMAND) {
    WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(DialogTest, AWorkerThreadsDialogIsAnsweredOverTheMainDialog) {
  // 99 is outside every result prompt_proc gives, so it shows whether the worker's dialog ran.
  worker_result = 99;
  // The prompt (269) is answered first, while page 340 is still open beneath it; the press on the
  // page comes after.
  pm::test::use_script("269 press 268\n340 press 371\n");
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, progress_proc, 0, 340, nullptr), 371u);
  EXPECT_EQ(worker_result, 1u);
}

}  // namespace
