// The demo product installed with its real installer and removed again by the
// uninstaller on the same machine: through the pages, silently, and by starting the copy
// the installation left in the product directory.
#include "demo_installation.h"

namespace {

using namespace uninstalltest;

// Cuts the log at its last "\r\n[" and skips the CR LF, so the result starts at the "[" of the
// last section header (the newest run's section) and runs to the end of the log.
std::string last_section(const std::string& log) { return log.substr(log.rfind("\r\n[") + 2); }

// Each case starts from a fresh machine, installs the demo product, uninstalls it by one route,
// and compares the whole machine with the snapshot taken before the installation.
TEST(InstallThenUninstall, GivesBackTheMachineOfBefore) {
  struct Case {
    const char* name;
    bool from_copy;  // start QVXUNINS.EXE of the product directory instead of the stub
    std::vector<std::string> args;
    const char* script;
  };
  const Case cases[] = {
      {"pages", false, {"/U"}, uninstall_through_pages},
      {"silent", false, {"/U", "/S"}, ""},
      {"the installed copy", true, {"/S"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallMachine m;
    arrange_demo_machine(m);
    Snapshot before = m.snapshot();
    run_result installed = install_demo(m);
    ASSERT_EQ(installed.exit_code, 0) << installed.err;
    ASSERT_TRUE(m.exists("QVX/QVXUNINS.EXE"));
    ASSERT_NE(m.text("OS2/WPSOBJ.TXT").find("title = Uninstall Lumetra Quorvix\nlocation = <QVX_FOLDER>\n"),
              std::string::npos);
    ASSERT_NE(m.text("CONFIG.SYS"), e2e::initial_config_sys);

    // By default the run uses the installer stub with /U; the copy left in C:\QVX is started only
    // when from_copy is set.
    fs::path program = QVXINST_PATH;
    if (c.from_copy) {
      program = m.c("QVX/QVXUNINS.EXE");
      fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);  // the host's start needs the bit
    }
    run_result r = m.run(program, c.args, c.script);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(kept_lines(r).empty()) << r.out;
    EXPECT_TRUE(r.message_boxes().empty()) << r.err;
    // Equal snapshots mean every file the installation touched is back, including the older
    // read-only readme it replaced.
    EXPECT_EQ(m.snapshot(), before);
    EXPECT_EQ(m.text("CONFIG.SYS"), e2e::initial_config_sys);
    EXPECT_EQ(m.text("OS2/WPSOBJ.TXT"), user_store);
    EXPECT_EQ(m.text("QVX/readme.txt"), old_readme);
    // The last log section comes from the uninstall run: it must list the uninstaller removing its
    // own copy and its desktop object, and end with status 0.
    std::string section = last_section(m.log());
    EXPECT_NE(section.find("<FileGone>,C:\\QVX\\QVXUNINS.EXE\r\n"), std::string::npos) << section;
    EXPECT_NE(section.find("<WPSGone>,<QVX_UNINSTALL>\r\n"), std::string::npos) << section;
    EXPECT_TRUE(e2e::ends_with(section, "<Uninstalled>,0\r\n<End>\r\n")) << section;
  }
}

TEST(InstallThenUninstall, WhatTheUserChangedIsKeptAndListed) {
  UninstallMachine m;
  arrange_demo_machine(m);
  ASSERT_EQ(install_demo(m).exit_code, 0);
  m.put("QVX/docs/faq.txt", "my own answers\r\n");
  std::string config = m.text("CONFIG.SYS");
  // 21 is the length of "SET QVX_HOME=C:\QVX\r\n" (4 + 9 + 6 + 2), so exactly the installed line
  // is replaced.
  config.replace(config.find("SET QVX_HOME=C:\\QVX\r\n"), 21, "SET QVX_HOME=D:\\MINE\r\n");
  m.put("CONFIG.SYS", config);

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(m.text("QVX/docs/faq.txt"), "my own answers\r\n");
  EXPECT_FALSE(m.exists("QVX/docs/chips.txt"));
  EXPECT_FALSE(m.exists("QVX/QVXUNINS.EXE"));
  EXPECT_EQ(m.text("QVX/readme.txt"), old_readme);
  // The user's edited line is kept at the end of CONFIG.SYS, while the installation's other lines
  // are removed.
  EXPECT_EQ(m.text("CONFIG.SYS"), std::string(e2e::initial_config_sys) + "SET QVX_HOME=D:\\MINE\r\n");
  std::vector<std::string> kept = kept_lines(r);
  auto listed = [&](const std::string& line) { return std::find(kept.begin(), kept.end(), line) != kept.end(); };
  EXPECT_TRUE(listed("C:\\QVX\\docs\\faq.txt: changed since the installation, kept")) << r.out;
  EXPECT_TRUE(listed("C:\\CONFIG.SYS line \"SET QVX_HOME=C:\\QVX\": changed since the installation, kept as it is"))
      << r.out;
  // The docs directory stays because the user's faq.txt is still in it.
  EXPECT_TRUE(listed("C:\\QVX\\docs: not empty, kept")) << r.out;
}

TEST(InstallThenUninstall, TwoInstallationsThenOneUninstallRemovesTheNewest) {
  UninstallMachine m;
  arrange_demo_machine(m);
  Snapshot before = m.snapshot();
  ASSERT_EQ(install_demo(m).exit_code, 0);
  Snapshot after_first = m.snapshot();
  ASSERT_EQ(install_demo(m).exit_code, 0);

  run_result r = m.uninstall();
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(kept_lines(r).empty()) << r.out;
  // The first uninstall undoes only the second installation, which gives back the state right
  // after the first one.
  EXPECT_EQ(m.snapshot(), after_first);
  // The first installation is next.
  run_result first = m.uninstall();
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  EXPECT_EQ(m.snapshot(), before);
  // With no installation left, a third uninstall ends with exit code 9.
  EXPECT_EQ(m.uninstall().exit_code, 9);
}

}  // namespace
