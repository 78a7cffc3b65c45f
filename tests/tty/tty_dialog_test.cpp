// The terminal back end drives a dialog in a real terminal (tmux): this test program,
// started again with QVX_TTY_CHILD=<file>, shows the licence page template in the
// terminal and writes what the dialog ended with to the file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "common/installer_run.h"
#include "platform/os2.h"
#include "tty/tmux_session.h"

namespace {

using namespace ttytest;
namespace fs = std::filesystem;

constexpr ULONG LICENCE_PAGE = 331, ID_NEXT = 371, ID_EXIT = 258, ID_MLE = 360, ID_AGREE = 361;

USHORT agreed = 0;

MRESULT child_dialog_proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      // More lines than the MLE shows.
      static char text[2048];
      int length = 0;
      length = std::snprintf(text, sizeof text, "Terms:\r\n    1. indented\r\n\t2. tabbed\r\n");
      for (int i = 1; i <= 40; ++i) length += std::snprintf(text + length, sizeof text - length, "Licence line %02d\r\n", i);
      WinSendDlgItemMsg(dlg, ID_MLE, MLM_SETIMPORTEXPORT, MPFROMP(text), MPFROMLONG(length));
      IPT at = 0;
      WinSendDlgItemMsg(dlg, ID_MLE, MLM_IMPORT, MPFROMP(&at), MPFROMLONG(length));
      return 0;
    }
    case WM_COMMAND:
      agreed = WinQueryButtonCheckstate(dlg, ID_AGREE);
      WinDismissDlg(dlg, SHORT1FROMMP(mp1));
      return 0;
  }
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

// The progress page: another thread moves the slider in four steps, as the
// installation thread does, then says it is done.
constexpr ULONG PROGRESS_PAGE = 340, ID_SLIDER = 369, ID_STATUS = 358;

MRESULT child_progress_proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    std::thread([dlg] {
      HAB hab = WinInitialize(0);
      HMQ hmq = WinCreateMsgQueue(hab, 0);
      const MPARAM arm = MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE);
      LONG range = SHORT2FROMMR(WinSendDlgItemMsg(dlg, ID_SLIDER, SLM_QUERYSLIDERINFO, arm, MPVOID));
      for (int step = 1; step <= 4; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        WinSendDlgItemMsg(dlg, ID_SLIDER, SLM_SETSLIDERINFO, arm, MPFROMLONG(range * step / 4 - 1));
      }
      WinSetDlgItemText(dlg, ID_STATUS, "All files copied.");
      WinDestroyMsgQueue(hmq);
      WinTerminate(hab);
    }).detach();
    return 0;
  }
  if (msg == WM_COMMAND) {
    WinDismissDlg(dlg, SHORT1FROMMP(mp1));
    return 0;
  }
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

// The destination page and the overwrite prompt end with the button pressed; the page's
// entry field text is kept for the result.
constexpr ULONG DESTINATION_PAGE = 337, ID_ENTRY = 367, OVERWRITE_PROMPT = 269;
std::string entry_text;

MRESULT child_button_proc(HWND dlg, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_COMMAND) {
    char text[400] = "";
    WinQueryDlgItemText(dlg, ID_ENTRY, sizeof text, text);
    entry_text = text;
    WinDismissDlg(dlg, SHORT1FROMMP(mp1));
    return 0;
  }
  return WinDefDlgProc(dlg, msg, mp1, mp2);
}

// The child: one dialog (or message box) in the terminal, then its result in the file.
// QVX_TTY_CHILD_SHOWS picks it: "licence" (the default), "progress", "box",
// "destination" or "prompt".
struct Child {
  Child() {
    const char* out = std::getenv("QVX_TTY_CHILD");
    if (!out) return;
    const char* shows = std::getenv("QVX_TTY_CHILD_SHOWS");
    std::string what = shows ? shows : "licence";
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    std::ofstream(std::string(out) + ".pid") << getpid() << "\n";
    ULONG rc = 0;
    if (what == "box")
      rc = WinMessageBox(HWND_DESKTOP, HWND_DESKTOP,
                         "The destination already holds an installation of this product. Remove the "
                         "files of the previous installation before the new files are copied? The "
                         "settings of the previous installation are kept either way.",
                         "Previous installation", 0, MB_YESNO | MB_ICONQUESTION | MB_MOVEABLE);
    else if (what == "destination" || what == "prompt")
      rc = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, child_button_proc, NULLHANDLE,
                     what == "prompt" ? OVERWRITE_PROMPT : DESTINATION_PAGE, nullptr);
    else if (what == "progress")
      rc = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, child_progress_proc, NULLHANDLE, PROGRESS_PAGE, nullptr);
    else
      rc = WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, child_dialog_proc, NULLHANDLE, LICENCE_PAGE, nullptr);
    std::ofstream(out) << "result " << rc << " agreed " << agreed << (entry_text.empty() ? "" : " text " + entry_text)
                       << "\n";
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    std::exit(0);
  }
} child;

class TtyDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    qvxtest::write_text(dir_.path() / "machine" / "machine.ini", "[system]\nboot_drive = C\n[drives]\nC =\n");
  }
  // This program as the child, in a terminal of cols x rows.
  std::string child_command(const std::string& shows = "licence", const std::string& env = "") const {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = 0;
    return "cd " + sh_quote(dir_.path().string()) + " && env LANG=C.UTF-8 LC_ALL=C.UTF-8 OS2_PM=tty OS2_MACHINE=" +
           sh_quote((dir_.path() / "machine").string()) + " QVX_TTY_CHILD_SHOWS=" + shows + " " + env + " QVX_TTY_CHILD=" + sh_quote(result_file().string()) +
           " " + sh_quote(self);
  }
  fs::path result_file() const { return dir_.path() / "result.txt"; }
  std::string result() const { return qvxtest::read_text(result_file()); }

  qvxtest::temp_dir dir_;
};

TEST_F(TtyDialog, DrawsTheTemplateAndTakesKeys) {
  TmuxSession term(110, 34, child_command());
  ASSERT_TRUE(term.wait_for("I have read")) << term.screen();
  std::string screen = term.screen();
  // Title bar, side picture in half-blocks, MLE with its text, the rule and the buttons
  // where the template puts them: Exit left, Back and the default Next right.
  EXPECT_NE(screen.find("Installer"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Software Licence Agreement"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2580\u2580\u2580\u2580"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Licence line 02"), std::string::npos) << screen;
  // Indented lines keep their blanks, tabs to the next stop of eight.
  EXPECT_NE(screen.find("\u2502    1. indented"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2502        2. tabbed"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[ ] I have read"), std::string::npos) << screen;
  std::string buttons;
  std::istringstream lines(screen);
  for (std::string line; std::getline(lines, line);)
    if (line.find("Exit Installation") != std::string::npos) buttons = line;
  size_t exit_at = buttons.find("Exit Installation"), back_at = buttons.find("<< Back"),
         next_at = buttons.find("[ Next >>");
  ASSERT_NE(next_at, std::string::npos) << screen;
  EXPECT_LT(exit_at, back_at);
  EXPECT_LT(back_at, next_at);
  // The first tab stop has the focus: the default button.
  EXPECT_TRUE(term.wait_focused("Next >>")) << term.focused();

  // Tab to the check box, Space checks it, Enter pushes the default button.
  ASSERT_TRUE(term.tab_to("I have read")) << term.focused();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("[x] I have read")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
  EXPECT_EQ(result(), "result " + std::to_string(ID_NEXT) + " agreed 1\n");
  // The terminal is given back without the transcript written over it.
  EXPECT_EQ(term.screen().find("[Dialog]"), std::string::npos) << term.screen();
}

TEST_F(TtyDialog, ShiftTabGoesBackAndSpaceUnchecks) {
  TmuxSession term(110, 34, child_command());
  ASSERT_TRUE(term.wait_for("I have read")) << term.screen();
  ASSERT_TRUE(term.tab_to("I have read")) << term.focused();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("[x] I have read")) << term.screen();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("[ ] I have read")) << term.screen();
  // Back from the check box over the MLE to Exit Installation, which Space pushes.
  term.keys({"BTab"});  // the MLE: no reverse video
  ASSERT_TRUE(term.wait_until([&] { return term.focused().empty(); }, 20000)) << term.focused();
  term.keys({"BTab"});
  ASSERT_TRUE(term.wait_focused("Exit Installation")) << term.focused();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
  EXPECT_EQ(result(), "result " + std::to_string(ID_EXIT) + " agreed 0\n");
}

TEST_F(TtyDialog, MouseWheelScrollsAndClicksPress) {
  TmuxSession term(110, 34, child_command());
  ASSERT_TRUE(term.wait_for("Licence line 02")) << term.screen();
  EXPECT_EQ(term.screen().find("Licence line 40"), std::string::npos);
  term.wheel(term.locate("Licence line 02"), true);
  ASSERT_TRUE(term.wait_until([&] { return term.screen().find("2. tabbed") == std::string::npos; }, 20000))
      << term.screen();
  term.click(term.locate("[ ] I have read"));
  ASSERT_TRUE(term.wait_for("[x] I have read")) << term.screen();
  term.click(term.locate("Next >>"));
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
  EXPECT_EQ(result(), "result " + std::to_string(ID_NEXT) + " agreed 1\n");
}

// The slider follows the arm that another thread moves, and the text it sets shows.
TEST_F(TtyDialog, LiveSliderOnTheProgressPage) {
  TmuxSession term(110, 34, child_command("progress"));
  ASSERT_TRUE(term.wait_for("Progress")) << term.screen();
  // The bar fills: "[" then full blocks, no shade left, "]".
  auto slider_row = [&] {
    std::istringstream lines(term.screen());
    for (std::string line; std::getline(lines, line);)
      if (line.find("[\u2588") != std::string::npos || line.find("[\u2591") != std::string::npos) return line;
    return std::string();
  };
  EXPECT_TRUE(term.wait_until([&] { return slider_row().find("\u2588\u2588") != std::string::npos; }, 20000))
      << term.screen();
  ASSERT_TRUE(term.wait_for("All files copied.")) << term.screen();
  EXPECT_TRUE(term.wait_until([&] { return slider_row().find("\u2591") == std::string::npos; }, 20000))
      << slider_row();
  EXPECT_NE(slider_row().find("\u2588]"), std::string::npos) << slider_row();
  term.keys({"Escape"});
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
  EXPECT_EQ(result(), "result " + std::to_string(DID_CANCEL) + " agreed 0\n");
}

// A message box: its whole text, its buttons with the default one marked and focused;
// Right moves the focus, Enter answers with the focused button.
TEST_F(TtyDialog, MessageBoxShowsItsTextAndTakesKeys) {
  fs::path transcript = dir_.path() / "transcript.txt";
  TmuxSession term(110, 34, child_command("box", "OS2_PM_TRANSCRIPT=" + sh_quote(transcript.string())));
  ASSERT_TRUE(term.wait_for("Previous installation")) << term.screen();
  std::string screen = term.screen();
  for (const char* part : {"The destination already holds", "previous installation are kept",
                           "either way.", "[Yes]", " No "})
    EXPECT_NE(screen.find(part), std::string::npos) << part << "\n" << screen;
  EXPECT_TRUE(term.wait_focused("Yes")) << term.focused();
  term.keys({"Right"});
  ASSERT_TRUE(term.wait_focused("No")) << term.focused();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
  EXPECT_EQ(result(), "result " + std::to_string(MBID_NO) + " agreed 0\n");
  // The transcript goes to the file asked for, not onto the terminal.
  EXPECT_EQ(term.screen().find("[MessageBox]"), std::string::npos) << term.screen();
  std::string kept = qvxtest::read_text(transcript);
  EXPECT_EQ(kept.rfind("[MessageBox] Previous installation|The destination already holds", 0), 0u) << kept;
  EXPECT_NE(kept.find("either way.|No\n"), std::string::npos) << kept;
}

TEST_F(TtyDialog, MessageBoxAnsweredByAClick) {
  TmuxSession term(110, 34, child_command("box"));
  ASSERT_TRUE(term.wait_for("[Yes]")) << term.screen();
  term.click(term.locate(" No "));
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
  EXPECT_EQ(result(), "result " + std::to_string(MBID_NO) + " agreed 0\n");
}

// The terminal shrinks under the dialog and grows again: drawn anew each time.
TEST_F(TtyDialog, FollowsTheTerminalSize) {
  TmuxSession term(110, 34, child_command());
  ASSERT_TRUE(term.wait_for("I have read")) << term.screen();
  term.resize(40, 10);
  // The title bar on the first row.
  EXPECT_TRUE(term.wait_until([&] {
    std::string small = term.screen();
    return small.find("Installer") < small.find('\n');
  }, 20000)) << term.screen();
  term.resize(110, 34);
  // Drawn anew: the whole dialog, in the middle rows again.
  ASSERT_TRUE(term.wait_until([&] {
    std::string big = term.screen();
    return big.find("I have read") != std::string::npos && big.find("Installer") > big.find('\n');
  }, 20000)) << term.screen();
  term.keys({"Escape"});
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
}

// A signal that ends the program gives the terminal back first.
TEST_F(TtyDialog, TerminalRestoredWhenKilled) {
  TmuxSession term(110, 34, child_command());
  ASSERT_TRUE(term.wait_for("I have read")) << term.screen();
  pid_t child = std::atoi(qvxtest::read_text(result_file().string() + ".pid").c_str());
  ASSERT_GT(child, 0);
  ASSERT_EQ(kill(child, SIGTERM), 0);
  ASSERT_TRUE(term.wait_for("[exited 143]")) << term.screen();
  // Out of the full-screen mode: the dialog is gone from the terminal.
  EXPECT_EQ(term.screen().find("I have read"), std::string::npos) << term.screen();
}

// Terminals smaller than the dialog: the dialog is clipped, its title bar stays in
// view, and Esc closes it (the frame's close: WinDefDlgProc ends it with DID_CANCEL).
TEST_F(TtyDialog, SmallTerminalsClipAndEscCloses) {
  for (auto [cols, rows] : {std::pair{50, 14}, std::pair{12, 3}}) {
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    TmuxSession term(cols, rows, child_command());
    ASSERT_TRUE(term.wait_for("Installer")) << term.screen();
    std::string screen = term.screen();
    EXPECT_LT(screen.find("Installer"), screen.find('\n')) << "the title bar is the first row:\n" << screen;
    term.keys({"Escape"});
    ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
    EXPECT_EQ(result(), "result " + std::to_string(DID_CANCEL) + " agreed 0\n");
  }
}

// The entry field takes blanks and edits at its cursor: Left, Right, Home, End, Delete
// and Backspace, typing inserted where the cursor is.
TEST_F(TtyDialog, EntryFieldEditsAtItsCursor) {
  TmuxSession term(110, 34, child_command("destination"));
  ASSERT_TRUE(term.wait_for("c:\\qvx")) << term.screen();
  term.click(term.locate("c:\\qvx"));
  term.keys({"End", "BSpace", "BSpace", "BSpace"});
  term.type("Lumetra Apps");
  ASSERT_TRUE(term.wait_for("c:\\Lumetra Apps")) << term.screen();
  term.keys({"Home", "Right", "Right", "Right"});
  term.type("My ");
  ASSERT_TRUE(term.wait_for("c:\\My Lumetra Apps")) << term.screen();
  term.keys({"End", "Left", "Left", "Left", "Left", "DC", "DC", "DC", "DC"});
  term.type("Tools");
  ASSERT_TRUE(term.wait_for("c:\\My Lumetra Tools")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
  EXPECT_EQ(result(), "result " + std::to_string(ID_NEXT) + " agreed 0 text c:\\My Lumetra Tools\n");
}

// Esc on the overwrite prompt is its Cancel button, F4 too.
TEST_F(TtyDialog, EscOnTheOverwritePromptAnswersCancel) {
  constexpr ULONG ID_CANCEL = 267;
  for (const char* key : {"Escape", "F4"}) {
    SCOPED_TRACE(key);
    TmuxSession term(110, 34, child_command("prompt"));
    ASSERT_TRUE(term.wait_for("Cancel")) << term.screen();
    term.keys({key});
    ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();
    EXPECT_EQ(result(), "result " + std::to_string(ID_CANCEL) + " agreed 0\n");
  }
}

// A terminal curses cannot draw on ends the run with a clear word and status 10.
TEST_F(TtyDialog, DumbTerminalIsRefused) {
  TmuxSession term(110, 34, child_command("licence", "TERM=dumb"));
  ASSERT_TRUE(term.wait_for("[exited 10]")) << term.screen();
  EXPECT_NE(term.screen().find("no usable terminal was found (TERM=dumb"), std::string::npos) << term.screen();
  EXPECT_FALSE(fs::exists(result_file()));
}

}  // namespace
