// The installer on a machine that cannot be used: every machine.ini problem ends the
// run with one message naming machine.ini and the line, and status 7, before the
// wizard; a new or hand-written machine gets what a first run needs.
#include "common/installer_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvxtest::installer_sandbox;

fs::path good_installer(const installer_sandbox& box) {
  return qvxtest::make_installer(box.work, qvxtest::sample_header_fields(2),
                                 {qvxtest::sample_package(), qvxtest::sample_package(3)});
}

const char* const exit_at_notice = "329 press 258\n";

// The one "os2 machine:" line of standard error, without its tag.
std::vector<std::string> machine_lines(const qvxtest::run_result& run) { return run.transcript("os2 machine: "); }

TEST(MachineRun, MachineIniProblemsAreNamedWithTheirLine) {
  struct ini_case {
    const char* ini;       // machine.ini as written by hand
    const char* message;   // after "<machine>/machine.ini, "
  };
  const ini_case cases[] = {
      {"random text\n", "line 1: \"random text\" is neither a [section] nor a key = value line"},
      {"[sytem]\nboot_drive = C\n[drives]\nC =\n", "line 1: unknown section [sytem] (known: [system], [drives], [free_space_mb], [modules], [pci])"},
      {"[system]\nbot_drive = C\n[drives]\nC =\n", "line 2: unknown key \"bot_drive\" in [system] (known: boot_drive)"},
      {"[system]\nboot_drive = Q\n[drives]\nC =\n", "line 2: the boot drive Q: is not in [drives]"},
      {"[system]\nboot_drive = 7\n[drives]\nC =\n", "line 2: boot_drive \"7\" is not a drive letter"},
      {"[system]\nboot_drive = C\n[drives]\nC = /nonexistent/qvx\n",
       "line 4: drive C: names the host folder /nonexistent/qvx, which does not exist"},
      {"[drives]\nD =\n", "the boot drive C: is not in [drives] (boot_drive = C when [system] gives none)"},
      {"[system]\n[drives]\nC =\nCD = x\n", "line 4: \"CD\" in [drives] is not a drive letter (A to Z)"},
      {"[drives]\nC =\n[free_space_mb]\nC = lots\n", "line 4: free space \"lots\" is not a number of megabytes"},
      {"[drives]\nC =\n[free_space_mb]\nE = 10\n", "line 4: drive E: in [free_space_mb] is not in [drives] above"},
      {"[drives]\nC =\n[modules]\nloaded = A|B.DLL\n", "line 4: \"A|B.DLL\" is not a module name or a full OS/2 path"},
      {"[drives]\nC =\n[pci]\nsource =\n", "line 4: source is empty (sysfs, none or a file of PCI functions)"},
      {"boot_drive = C\n[drives]\nC =\n", "line 1: \"boot_drive\" comes before the first [section]"},
      {"[drives\nC =\n", "line 1: \"[drives\" is not a [section] line"},
  };
  installer_sandbox box;
  fs::path installer = good_installer(box);
  int n = 0;
  for (const auto& c : cases) {
    fs::path machine = box.root.path() / ("machine" + std::to_string(++n));
    qvxtest::write_text(machine / "machine.ini", c.ini);
    auto run = qvxtest::run_installer(installer, machine, box.work, box.script(exit_at_notice));
    EXPECT_EQ(run.exit_code, 7) << c.ini << run.err;
    EXPECT_EQ(machine_lines(run), std::vector<std::string>{(machine / "machine.ini").string() + ", " + c.message})
        << c.ini;
    EXPECT_TRUE(run.dialogs().empty()) << c.ini;
    // Nothing was provisioned on a machine that was refused.
    EXPECT_FALSE(fs::exists(machine / "C" / "OS2")) << c.ini;
  }
}

TEST(MachineRun, UnusableMachineDirectoriesAreNamed) {
  installer_sandbox box;
  fs::path installer = good_installer(box);
  struct dir_case {
    fs::path machine;
    std::string message;
  };
  fs::path file = box.root.path() / "a-file";
  qvxtest::write_text(file, "not a machine");
  fs::path locked = box.root.path() / "locked";
  fs::create_directories(locked);
  qvxtest::write_machine_ini(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const dir_case cases[] = {
      {file, "OS2_MACHINE names " + file.string() + ", which is a file, not a machine directory"},
      {box.root.path() / "typo" / "machine",
       "cannot make the new machine " + (box.root.path() / "typo" / "machine").string() + ": its parent folder " +
           (box.root.path() / "typo").string() + " does not exist (check OS2_MACHINE)"},
      {locked, "the machine directory " + locked.string() + " is read-only"},
  };
  for (const auto& c : cases) {
    auto run = qvxtest::run_installer(installer, c.machine, box.work, box.script(exit_at_notice));
    EXPECT_EQ(run.exit_code, 7) << c.machine << run.err;
    EXPECT_EQ(machine_lines(run), std::vector<std::string>{c.message});
  }
  EXPECT_FALSE(fs::exists(box.root.path() / "typo"));  // no parent folder was made
  fs::permissions(locked, fs::perms::owner_all);
}

// A mistyped OS2_MACHINE whose parent exists becomes a new machine, said so.
TEST(MachineRun, NewMachineIsProvisionedAndSaidSo) {
  installer_sandbox box;
  fs::path fresh = box.root.path() / "fresh";
  auto run = qvxtest::run_installer(good_installer(box), fresh, box.work, box.script(exit_at_notice));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(machine_lines(run), std::vector<std::string>{"provisioned a new machine in " + fresh.string()});
  EXPECT_TRUE(fs::is_directory(fresh / "C" / "OS2" / "INSTALL"));
  EXPECT_TRUE(fs::exists(fresh / "C" / "CONFIG.SYS"));
}

// A machine written by hand, boot drive D: its drive gets the tree of a new OS/2 system,
// so that an express installation can keep its install log there.
TEST(MachineRun, HandWrittenMachineGetsTheTreeOnItsBootDrive) {
  installer_sandbox box;
  qvxtest::write_text(box.machine / "machine.ini", "[system]\nboot_drive = D\n[drives]\nC =\nD =\n[pci]\nsource = none\n");
  auto run = box.run(good_installer(box), box.script(exit_at_notice));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(machine_lines(run),
            std::vector<std::string>{"drive D: had no OS/2 system; provisioned one in " + (box.machine / "D").string()});
  EXPECT_TRUE(fs::is_directory(box.machine / "D" / "OS2" / "INSTALL"));
  std::string config = qvxtest::read_text(box.machine / "D" / "CONFIG.SYS");
  EXPECT_NE(config.find("LIBPATH=.;D:\\OS2\\DLL;"), std::string::npos);
  EXPECT_EQ(config.find("C:\\"), std::string::npos);
  EXPECT_FALSE(fs::exists(box.machine / "C" / "OS2"));  // only the boot drive
  // A second run finds the system there and says nothing.
  qvxtest::write_text(box.machine / "D" / "CONFIG.SYS", "MINE\r\n");
  auto again = box.run(good_installer(box), box.script(exit_at_notice));
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_TRUE(machine_lines(again).empty());
  EXPECT_EQ(qvxtest::read_text(box.machine / "D" / "CONFIG.SYS"), "MINE\r\n");
}

// The machine.ini example of the README, used as it stands, reaches the wizard.
TEST(MachineRun, ReadmeExampleWorks) {
  std::string readme = qvxtest::read_text(fs::path(QVX_SOURCE_DIR) / "README.md");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(readme, found, std::regex("```ini\n(\\[system\\][^`]*)```")));
  installer_sandbox box;
  qvxtest::write_text(box.machine / "machine.ini", found[1].str());
  auto run = box.run(good_installer(box), box.script(exit_at_notice));
  EXPECT_EQ(run.exit_code, 0) << found[1].str() << run.err;
  EXPECT_EQ(run.dialogs().size(), 1u);
}

}  // namespace
