// The unattended installation: the real installer started with a response file
// (SETUP.EXE /R:FILE), no user script. It must leave the machine as the wizard does with
// the same choices, refuse a bad response file before touching anything, follow the
// overwrite rule, end with the exit status its outcome calls for and show nothing.
#include <chrono>

#include "demo_machine.h"

namespace {

using namespace e2e;

using Tree = std::map<std::string, std::string>;

// Every file of the machine, by its path below the machine directory, with its contents.
// The setup command's log begins with the time it ran; that line is left out.
Tree machine_tree(const DemoMachine& m) {
  // Keys are paths below the machine directory with '/' separators, so whole machines compare as
  // two maps and a failure names the path.
  Tree tree;
  // The order of the iterator does not matter here, because std::map keeps the keys sorted.
  for (const auto& entry : fs::recursive_directory_iterator(m.machine_dir())) {
    if (!entry.is_regular_file()) continue;
    std::string path = fs::relative(entry.path(), m.machine_dir()).generic_string();
    std::string content = read_text(entry.path());
    // The first line of the setup log is dropped because it changes from run to run. If the log
    // has no '\n', find gives npos, npos + 1 wraps to 0 and the whole content is kept.
    if (ends_with(path, "disk/setup.log")) content = content.substr(content.find('\n') + 1);
    tree[path] = content;
  }
  return tree;
}

// The directories of the machine (created ones count as much as files).
std::vector<std::string> machine_dirs(const DemoMachine& m) {
  // Directories are collected apart from files because an empty directory the installer created
  // would not show in the file tree.
  std::vector<std::string> dirs;
  for (const auto& entry : fs::recursive_directory_iterator(m.machine_dir()))
    if (entry.is_directory()) dirs.push_back(fs::relative(entry.path(), m.machine_dir()).generic_string());
  // The iterator's order is unspecified, so the list is sorted before two machines' lists are
  // compared for equality.
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

// Both directions are checked, so a file present on one side only fails under its own path, and
// differing contents fail per file instead of one map dump.
void expect_same_trees(const Tree& wizard, const Tree& unattended) {
  for (const auto& [path, content] : wizard) {
    auto other = unattended.find(path);
    if (other == unattended.end()) ADD_FAILURE() << path << " only after the wizard";
    else EXPECT_EQ(content, other->second) << path;
  }
  for (const auto& [path, content] : unattended)
    if (!wizard.count(path)) ADD_FAILURE() << path << " only after the unattended run";
}

// Writes the response file to C:\QVX.RSP and runs the installer with /R:C:\QVX.RSP.
run_result run_unattended(DemoMachine& m, const std::string& response) {
  // The file goes on the machine's drive C before the run, so the installer reads it through the
  // path given after /R:.
  write_text(m.host('C', "QVX.RSP"), response);
  return m.run_with({"/R:C:\\QVX.RSP"});
}

// The smallest response the installer accepts needs only AcceptLicense = yes (see the refusal
// cases). This one also sets express and no restart, and other tests append keys to it.
const char express_response[] =
    "# express, as most machines get it\n"
    "AcceptLicense = yes\n"
    "InstallType = express\n"
    "Restart = no\n";

TEST(Unattended, TheSameMachineAsTheWizardWithTheSameChoices) {
  struct Case {
    const char* name;
    std::string wizard_script;
    std::string response;
  };
  // The custom case writes keys and values in mixed case and still expects the same machine, so
  // the parser accepts any case there.
  const Case cases[] = {
      {"express", std::string(to_installation_type) + "336 check 362\n336 press 371\n339 press 371\n" + finish_later,
       express_response},
      {"custom", std::string(to_installation_type) +
                     "336 check 363\n336 press 371\n"
                     "337 type 367 \"D:\\Apps\\QVX\"\n337 press 371\n"
                     "338 check 363\n338 press 371\n339 press 371\n" + finish_later,
       "acceptlicense = YES\ninstalltype = Custom\nDestination = D:\\Apps\\QVX\nActivateDriver = no\n"
       "Overwrite = newer\nRestart = no\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets two fresh machines, one per way of installing, so neither run sees the
    // other's files.
    DemoMachine wizard, unattended;
    run_result w = wizard.run(c.wizard_script);
    ASSERT_EQ(w.exit_code, 0) << w.err;
    run_result u = run_unattended(unattended, c.response);
    // Exit status 6 stands for an installation that changed CONFIG.SYS while Restart = no.
    EXPECT_EQ(u.exit_code, 6) << u.err;  // CONFIG.SYS changed, no restart asked for
    EXPECT_TRUE(u.dialogs().empty()) << u.err;
    EXPECT_TRUE(u.message_boxes().empty()) << u.err;
    // The display notice that the wizard shows as a box appears only as a "Message:" line on
    // standard error.
    EXPECT_TRUE(contains(u.err, "Message: No PCI display device has been detected in your system.")) << u.err;

    Tree wizard_tree = machine_tree(wizard), unattended_tree = machine_tree(unattended);
    // The response file exists only on the unattended machine, so it is removed before the trees
    // are compared.
    unattended_tree.erase("C/QVX.RSP");
    expect_same_trees(wizard_tree, unattended_tree);
    EXPECT_EQ(machine_dirs(wizard), machine_dirs(unattended));
    EXPECT_FALSE(unattended.restart_requested());
  }
}

TEST(Unattended, TheResponseLogTellsWhatHappened) {
  DemoMachine m;
  // The Log key names a file on drive D, which the installer creates there.
  run_result r = run_unattended(m, std::string(express_response) + "Log = D:\\qvx-setup.log\n");
  ASSERT_EQ(r.exit_code, 6) << r.err;
  // In this file lines end with "\r\n". The standard error check below expects the same report
  // line ending in "\n" only.
  std::string log = m.text('D', "qvx-setup.log");
  for (const char* line : {
           "Setup: unattended installation of Lumetra Quorvix 7.0.0 from C:\\QVX.RSP\r\n",
           "Message: No PCI display device has been detected in your system.",
           "Display detection: no PCI display adapter (result -3)\r\n",
           "Destination: C:\\QVX\r\n",
           "File: C:\\QVX\\qvxconf.exe\r\n",
           "File: C:\\OS2\\DRIVERS\\VORTANE\\graphics.qvd\r\n",
           "Result: installed; CONFIG.SYS changed, the machine must be restarted (exit status 6).\r\n",
       })
    EXPECT_TRUE(contains(log, line)) << line << "\n" << log;
  // Standard error carries the same report.
  EXPECT_TRUE(contains(r.err, "Display detection: no PCI display adapter (result -3)\n")) << r.err;
}

TEST(Unattended, ABadResponseFileIsRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* response;  // null: no response file at all
    std::vector<std::string> args;
    const char* message;
  };
  // The cases cover a missing file, an unknown key, a bad value for each enumerated key, a missing
  // or refused licence, a repeated key, a line without '=', an unusable destination or log path,
  // and bad command-line forms. Each ends with status 8.
  const Case cases[] = {
      {nullptr, {"/R:C:\\QVX.RSP"}, "The response file \"C:\\QVX.RSP\" cannot be read."},
      {"AcceptLicense = yes\nDestinaton = C:\\X\n", {"/R:C:\\QVX.RSP"},
       "C:\\QVX.RSP, line 2, Destinaton: unknown key"},
      {"AcceptLicense = yes\n# quick is no type\nInstallType = quick\n", {"/R:C:\\QVX.RSP"},
       "C:\\QVX.RSP, line 3, InstallType: the value must be express or custom"},
      {"AcceptLicense = yes\nRestart = later\n", {"/R:C:\\QVX.RSP"},
       "C:\\QVX.RSP, line 2, Restart: the value must be yes or no"},
      {"AcceptLicense = yes\nOverwrite = sometimes\n", {"/R:C:\\QVX.RSP"},
       "C:\\QVX.RSP, line 2, Overwrite: the value must be newer, always or never"},
      {"InstallType = express\n", {"/R:C:\\QVX.RSP"}, "C:\\QVX.RSP: AcceptLicense = yes is required"},
      {"AcceptLicense = no\n", {"/R:C:\\QVX.RSP"}, "C:\\QVX.RSP, line 1, AcceptLicense: the licence must be accepted"},
      {"AcceptLicense = yes\nAcceptLicense = yes\n", {"/R:C:\\QVX.RSP"}, "line 2, AcceptLicense: given twice"},
      {"AcceptLicense = yes\nInstallType express\n", {"/R:C:\\QVX.RSP"}, "line 2, InstallType express: expected"},
      {"AcceptLicense = yes\nInstallType = custom\nDestination = C:\\a?b\n", {"/R:C:\\QVX.RSP"},
       "C:\\QVX.RSP, Destination: \"a?b\" is not a valid directory name."},
      {"AcceptLicense = yes\nInstallType = custom\nDestination = Q:\\QVX\n", {"/R", "C:\\QVX.RSP"},
       "C:\\QVX.RSP, Destination: Drive Q: does not exist"},
      {"AcceptLicense = yes\nLog = Q:\\setup.log\n", {"/R:C:\\QVX.RSP"},
       "C:\\QVX.RSP, Log: the response log \"Q:\\setup.log\" cannot be written."},
      {"AcceptLicense = yes\n", {"/R"}, "the response file is missing after /R"},
      {"AcceptLicense = yes\n", {"/R:C:\\QVX.RSP", "extra"}, "unexpected argument after the response file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DemoMachine m;
    // A null response writes nothing, so the installer meets a path with no file behind it.
    if (c.response) write_text(m.host('C', "QVX.RSP"), c.response);
    // The snapshot is taken after the response file is written, so only changes made by the run
    // itself count.
    Tree before = machine_tree(m);
    std::vector<std::string> dirs_before = machine_dirs(m);
    run_result r = m.run_with(c.args);
    EXPECT_EQ(r.exit_code, 8) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(machine_tree(m), before);
    EXPECT_EQ(machine_dirs(m), dirs_before);
    // A refusal reaches the user on standard error only, never in a message box.
    EXPECT_TRUE(r.message_boxes().empty()) << r.err;
  }
}

TEST(Unattended, TheOverwriteRuleDecidesAboutExistingFiles) {
  const std::string archived_readme = read_text(fs::path(QVX_SOURCE_DIR) / "demo/package1/USERDIR/readme.txt");
  const std::string archived_dll = read_text(fs::path(QVX_SOURCE_DIR) / "demo/package1/USERDIR/dll/qvxpmi.dll");
  const std::string newer_dll = "a newer qvxpmi.dll of the machine\r\n";
  const std::string older_readme = "an older readme of the machine\r\n";
  struct Case {
    const char* rule;
    bool newer_replaced;
    bool older_replaced;
  };
  // "newer" keeps the machine's file dated five years ahead and replaces the one dated twenty
  // years back. "always" replaces both, and "never" replaces neither.
  const Case cases[] = {{"newer", false, true}, {"always", true, true}, {"never", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    DemoMachine m;
    fs::path dll = m.host('C', "QVX/dll/qvxpmi.dll"), readme = m.host('C', "QVX/readme.txt");
    write_text(dll, newer_dll);
    fs::last_write_time(dll, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365 * 5));
    write_text(readme, older_readme);
    fs::last_write_time(readme, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));

    run_result r = run_unattended(m, std::string(express_response) + "Overwrite = " + c.rule + "\n");
    ASSERT_EQ(r.exit_code, 6) << r.err;
    // No dialogs are shown, so the rule replaces the overwrite prompt that the wizard shows for
    // the newer file.
    EXPECT_TRUE(r.dialogs().empty()) << r.err;  // no overwrite prompt
    EXPECT_EQ(m.text('C', "QVX/dll/qvxpmi.dll"), c.newer_replaced ? archived_dll : newer_dll);
    EXPECT_EQ(m.text('C', "QVX/readme.txt"), c.older_replaced ? archived_readme : older_readme);
    // The install log lists a file only when it was actually written. A kept file leaves no
    // <FileInst> line.
    EXPECT_EQ(contains(m.install_log(), "<FileInst>,C:\\QVX\\dll\\qvxpmi.dll\r\n"), c.newer_replaced);
    EXPECT_TRUE(m.exists('C', "QVX/qvxconf.exe"));  // the rest is installed all the same
  }
}

TEST(Unattended, TheRestartIsRequestedOnlyWhenAskedFor) {
  struct Case {
    const char* restart;
    std::vector<std::string> args;
    int status;
  };
  // The second case gives the response path as a separate argument after a lower-case /r, so both
  // forms of the switch are accepted. Status 0 goes with a requested restart.
  const Case cases[] = {{"yes", {"/R:C:\\QVX.RSP"}, 0}, {"no", {"/r", "C:\\QVX.RSP"}, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restart);
    DemoMachine m;
    write_text(m.host('C', "QVX.RSP"), std::string("AcceptLicense = yes\nRestart = ") + c.restart + "\n");
    run_result r = m.run_with(c.args);
    EXPECT_EQ(r.exit_code, c.status) << r.err;
    EXPECT_EQ(m.restart_requested(), c.status == 0);
    EXPECT_TRUE(m.exists('C', "QVX/qvxconf.exe"));
  }
}

TEST(Unattended, AFailedInstallationEndsWithStatus5AndTakesItsFilesAway) {
  DemoMachine m;
  // A directory that is not empty where the product's program belongs: the installation
  // cannot replace it.
  write_text(m.host('C', "QVX/qvxconf.exe/kept.txt"), "in the way\r\n");
  run_result r = run_unattended(m, std::string(express_response) + "Overwrite = always\n");
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_TRUE(r.message_boxes().empty()) << r.err;
  EXPECT_TRUE(contains(r.err, "Result: the installation failed")) << r.err;
  EXPECT_TRUE(contains(m.install_log(), "<Removed>\r\n<End>\r\n"));
  // Only regular files are checked. Directories may stay behind, and kept.txt stays because the
  // installer never owned it.
  for (const auto& entry : fs::recursive_directory_iterator(m.host('C', "QVX"))) {
    if (entry.path().filename() != "kept.txt") {
      EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
  }
  EXPECT_EQ(m.config_sys(), initial_config_sys);
  EXPECT_FALSE(m.exists('C', "OS2/WPSOBJ.TXT"));
  EXPECT_FALSE(m.restart_requested());
}

TEST(Unattended, AFullDiskWhileUnpackingEndsWithStatus5AndTakesTheFilesAway) {
  // Each value of OS2_FAULT_WRITE gets a fresh machine and its own run, so one failure cannot
  // affect the next.
  for (const char* failing_write : {"90", "199", "330"}) {
    SCOPED_TRACE(failing_write);
    DemoMachine m;
    write_text(m.host('C', "QVX.RSP"), express_response);
    run_result r = m.run_with({"/R:C:\\QVX.RSP"}, {{"OS2_FAULT_WRITE", failing_write}});
    EXPECT_EQ(r.exit_code, 5) << r.err;
    EXPECT_TRUE(r.message_boxes().empty()) << r.err;
    EXPECT_TRUE(contains(r.err, "Result: the installation failed")) << r.err;
    EXPECT_TRUE(contains(m.install_log(), "<Removed>\r\n<End>\r\n"));
    for (const auto& entry : fs::recursive_directory_iterator(m.machine_dir() / "C")) {
      std::string path = fs::relative(entry.path(), m.machine_dir()).generic_string();
      if (entry.is_regular_file()) {
        // Only the configuration files, the response file and the install log may remain. Every
        // file that was unpacked must have been removed.
        EXPECT_TRUE(path == "C/CONFIG.SYS" || path == "C/CONFIG.QVX" || path == "C/QVX.RSP" ||
                    path == "C/OS2/INSTALL/KPINST.LOG")
            << path << " left behind";
      }
    }
    EXPECT_EQ(m.config_sys(), initial_config_sys);
    EXPECT_FALSE(m.restart_requested());
  }
}

TEST(Unattended, AnInstallerCutAfterItsFirstPackageFailsWithStatus5AndTakesTheFilesAway) {
  DemoMachine m;
  std::string image = read_text(demo_installer());
  // rfind takes the last place the text occurs. The copy ends just before it, so everything after
  // that point is missing from the damaged installer.
  size_t second_package = image.rfind("KELPAR-ACE1");
  ASSERT_NE(second_package, std::string::npos);
  // The damaged copy sits beside the machine directory, not inside it, so it does not appear in
  // the machine trees compared below.
  fs::path damaged = m.machine_dir().parent_path() / "damaged.exe";
  write_text(damaged, image.substr(0, second_package));
  // write_text leaves ordinary file permissions, so the owner's execute bit is set for the copy to
  // be runnable.
  fs::permissions(damaged, fs::perms::owner_all);
  m.use_installer(damaged);
  Tree before = machine_tree(m);

  run_result r = run_unattended(m, express_response);
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_TRUE(contains(r.err, "Could not find ACE header in executable.")) << r.err;
  EXPECT_TRUE(contains(r.err, "Result: the installation failed")) << r.err;
  EXPECT_TRUE(contains(m.install_log(), "<Removed>\r\n<End>\r\n"));
  EXPECT_EQ(m.config_sys(), initial_config_sys);
  EXPECT_FALSE(m.exists('C', "OS2/WPSOBJ.TXT"));
  EXPECT_FALSE(m.restart_requested());
  // Every file of the run is gone again; only its log section and the response remain.
  Tree after = machine_tree(m);
  // The log keeps the run's section, and the response file was written after the snapshot. Both
  // are removed so the rest must match the machine before the run.
  after.erase("C/OS2/INSTALL/KPINST.LOG");
  after.erase("C/QVX.RSP");
  EXPECT_EQ(after, before);
}

TEST(Unattended, TooLittleRoomOnTheDestinationDriveInstallsNothing) {
  DemoMachine m;
  // An appended [free_space_mb] section reports drive D as full, while C keeps its room.
  write_text(m.machine_dir() / "machine.ini", read_text(m.machine_dir() / "machine.ini") + "[free_space_mb]\nD = 0\n");
  write_text(m.host('C', "QVX.RSP"), "AcceptLicense = yes\nInstallType = custom\nDestination = D:\\QVX\n");
  Tree before = machine_tree(m);
  run_result r = m.run_with({"/R:C:\\QVX.RSP"});
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_TRUE(contains(r.err, " KB on drive D:, but only 0 KB are free there.")) << r.err;
  // Unlike the failures during unpacking, the space check stops the run before anything is
  // written, so not even an install log appears.
  EXPECT_EQ(machine_tree(m), before);
}

TEST(Unattended, ADestinationWithABlankRunsTheSetupCommandFile) {
  DemoMachine m;
  run_result r = run_unattended(
      m, "AcceptLicense = yes\nInstallType = custom\nDestination = D:\\My Apps\\QVX\nActivateDriver = yes\n"
         "Restart = no\n");
  EXPECT_EQ(r.exit_code, 6) << r.err;  // installed, CONFIG.SYS changed, no restart asked for
  // The destination contains a blank, so this checks that the setup command file under it ran
  // without the error text. The next check confirms the log it writes.
  EXPECT_FALSE(contains(r.err, "while attempting to run SETUP.CMD")) << r.err;
  EXPECT_TRUE(starts_with(m.text('D', "My Apps/QVX/disk/setup.log"), "Lumetra Quorvix setup run on"));
}

}  // namespace
