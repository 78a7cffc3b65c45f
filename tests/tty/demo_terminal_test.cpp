// The demo installer in a terminal (tmux), driven by keys from the first page to Finish
// with "Reboot later", the text viewer opened, scrolled, switched and closed on the way;
// then the installed files on the demo machine.
#include <gtest/gtest.h>

#include "e2e/demo_machine.h"
#include "tty/tmux_session.h"

namespace {

using namespace ttytest;

std::string command_for(const e2e::DemoMachine& machine) {
  return "cd " + sh_quote(machine.machine_dir().string()) +
         " && env LANG=C.UTF-8 LC_ALL=C.UTF-8 OS2_PM=tty OS2_MACHINE=" + sh_quote(machine.machine_dir().string()) +
         " " + sh_quote(e2e::demo_installer().string());
}

bool shows(TmuxSession& term, const std::string& text) { return term.screen().find(text) != std::string::npos; }

// Answers a message box if one comes up now (the display detection's notice).
void answer_notice(TmuxSession& term) {
  if (term.wait_for("[OK]", 1500)) {
    term.keys({"Enter"});
    term.wait_until([&] { return !shows(term, "[OK]"); }, 5000);
  }
}

TEST(DemoInTerminal, FirstPageToFinishWithRebootLater) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  e2e::DemoMachine machine;
  TmuxSession term(110, 34, command_for(machine));

  ASSERT_TRUE(term.wait_for("Beta Software Notice")) << term.screen();
  ASSERT_TRUE(term.wait_focused("Next >>")) << term.focused();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Welcome to Lumetra Quorvix")) << term.screen();
  answer_notice(term);

  // The viewer: a second window, maximised, that takes PgDn, F6 switches away from and
  // back to, and Esc closes.
  ASSERT_TRUE(term.tab_to("View Product")) << term.focused();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("readme.txt")) << term.screen();
  ASSERT_TRUE(term.wait_for("Product Description and Release Notes")) << term.screen();
  EXPECT_NE(term.screen().find("F6 switch window"), std::string::npos) << term.screen();
  term.keys({"NPage"});
  EXPECT_TRUE(term.wait_until([&] { return !shows(term, "Product Description and Release Notes"); }, 5000))
      << term.screen();
  term.keys({"F6"});
  EXPECT_TRUE(term.wait_for("Welcome to Lumetra Quorvix", 5000)) << term.screen();
  term.keys({"F6"});
  EXPECT_TRUE(term.wait_until([&] { return !shows(term, "Welcome to Lumetra Quorvix"); }, 5000)) << term.screen();
  term.keys({"Escape"});
  ASSERT_TRUE(term.wait_until([&] { return !shows(term, "readme.txt"); }, 5000)) << term.screen();
  ASSERT_TRUE(term.wait_for("Welcome to Lumetra Quorvix")) << term.screen();

  ASSERT_TRUE(term.tab_to("Next >>")) << term.focused();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Software Licence Agreement")) << term.screen();
  ASSERT_TRUE(term.tab_to("I have read")) << term.focused();
  term.keys({"Space"});
  ASSERT_TRUE(term.wait_for("[x] I have read")) << term.screen();
  term.keys({"Enter"});

  ASSERT_TRUE(term.wait_for("Select Installation Type")) << term.screen();
  ASSERT_TRUE(term.wait_for("(*) Express Installation")) << term.screen();
  term.keys({"Enter"});
  ASSERT_TRUE(term.wait_for("Ready to begin installation")) << term.screen();
  term.keys({"Enter"});  // Start Install

  ASSERT_TRUE(term.wait_for("Installation Completed", 120000)) << term.screen();
  ASSERT_TRUE(term.tab_to("Reboot now")) << term.focused();
  term.keys({"Down"});
  ASSERT_TRUE(term.wait_for("(*) Reboot later")) << term.screen();
  term.keys({"Enter"});  // Finish
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();

  // The transcript, kept while the screen was up, follows it.
  EXPECT_NE(term.screen().find("[Dialog] 341"), std::string::npos) << term.screen();
  EXPECT_TRUE(machine.exists('C', "QVX/qvxconf.exe"));
  EXPECT_TRUE(machine.exists('C', "QVX/disk/setup.cmd"));
  EXPECT_TRUE(machine.exists('C', "OS2/DRIVERS/VORTANE"));
  EXPECT_TRUE(machine.exists('C', "CONFIG.QVX"));
  EXPECT_NE(machine.config_sys(), e2e::initial_config_sys);
  EXPECT_NE(machine.install_log().find("QVX"), std::string::npos) << machine.install_log();
  EXPECT_FALSE(machine.restart_requested());
}

}  // namespace
