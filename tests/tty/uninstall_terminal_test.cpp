// The uninstaller in a terminal (tmux): the demo product installed headless, then its
// copy in the product directory started and its pages walked with the keyboard, from
// the summary to Finish with "Reboot later".
#include <gtest/gtest.h>

#include "e2e/demo_machine.h"
#include "tty/tmux_session.h"

namespace {

using namespace ttytest;
using namespace qvxtest;

TEST(UninstallInTerminal, TheCopyRemovesTheProductThroughItsPages) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
  e2e::DemoMachine machine;
  run_result installed = machine.run(std::string(e2e::to_installation_type) + "336 press 371\n339 press 371\n" +
                                     e2e::finish_later);
  ASSERT_EQ(installed.exit_code, 0) << installed.err;
  fs::path copy = machine.host('C', "QVX/QVXUNINS.EXE");
  ASSERT_TRUE(fs::exists(copy));
  fs::permissions(copy, fs::perms::owner_exec, fs::perm_options::add);  // the host's start needs the bit
  std::string dir = sh_quote(machine.machine_dir().string());
  TmuxSession term(110, 34, "cd " + dir + " && env LANG=C.UTF-8 LC_ALL=C.UTF-8 OS2_PM=tty OS2_MACHINE=" + dir + " " +
                                sh_quote(copy.string()));

  ASSERT_TRUE(term.wait_for("Uninstall Lumetra Quorvix")) << term.screen();
  EXPECT_TRUE(term.wait_for("Files:")) << term.screen();
  EXPECT_TRUE(term.wait_for("CONFIG.SYS lines: 5")) << term.screen();
  ASSERT_TRUE(term.wait_focused("Uninstall")) << term.focused();
  term.keys({"Enter"});

  ASSERT_TRUE(term.wait_for("Lumetra Quorvix Removed", 120000)) << term.screen();
  EXPECT_TRUE(term.wait_for("You must reboot")) << term.screen();
  ASSERT_TRUE(term.tab_to("Reboot now")) << term.focused();
  term.keys({"Down"});
  ASSERT_TRUE(term.wait_for("(*) Reboot later")) << term.screen();
  term.keys({"Enter"});  // Finish
  ASSERT_TRUE(term.wait_for("[exited 0]")) << term.screen();

  EXPECT_FALSE(machine.exists('C', "QVX/qvxconf.exe"));
  EXPECT_FALSE(machine.exists('C', "QVX/QVXUNINS.EXE"));
  EXPECT_FALSE(machine.exists('C', "CONFIG.QVX"));
  EXPECT_EQ(machine.config_sys(), e2e::initial_config_sys);
  EXPECT_FALSE(machine.restart_requested());
}

}  // namespace
