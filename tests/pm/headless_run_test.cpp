// A headless run with OS2_PM_SCRIPT never waits for input: it ends with its own exit
// codes when the script has no action (90), does not fit the screen (91) or is bad (92).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/os2.h"

namespace {

std::string write_script(const std::string& text) {
  std::string path = testing::TempDir() + "pm_script.txt";
  std::ofstream(path) << text;
  return path;
}

// A run of two dialogs on the main thread, as the wizard loop shows them.
void run_two_pages(const std::string& script) {
  setenv("OS2_PM", "headless", 1);
  setenv("OS2_PM_SCRIPT", write_script(script).c_str(), 1);
  HAB hab = WinInitialize(0);
  WinCreateMsgQueue(hab, 0);
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, "A notice", nullptr, 0, MB_OK | MB_INFORMATION);
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 329, nullptr);
  WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, 331, nullptr);
  std::exit(0);
}

TEST(HeadlessRun, EndsWithItsOwnExitCodes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_two_pages("329 press 371\n331 press 371\n"), testing::ExitedWithCode(0),
              "MessageBox\\] Error\\|A notice\\|OK");
  EXPECT_EXIT(run_two_pages("329 press 371\n"), testing::ExitedWithCode(90),
              "no action in the user script for dialog 331");
  EXPECT_EXIT(run_two_pages("329 press 371\n336 press 371\n"), testing::ExitedWithCode(91),
              "line 2 \\(336 press 371\\) does not fit dialog 331");
  EXPECT_EXIT(run_two_pages("329 press 371\n331 press 370 now\n"), testing::ExitedWithCode(92),
              "user script, line 2: too many words");
}

}  // namespace
