// The real installer stub with a payload, run on a fresh machine: its start-up checks,
// exit codes and messages.
#include "common/installer_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qvxtest::installer_sandbox;

// The text of a "caption|text|answer" message box line.
std::string box_text(const std::string& box) {
  std::size_t first = box.find('|');
  std::size_t last = box.rfind('|');
  return first == last ? box : box.substr(first + 1, last - first - 1);
}

std::vector<std::string> box_texts(const qvxtest::run_result& run) {
  std::vector<std::string> texts;
  for (const auto& box : run.message_boxes()) texts.push_back(box_text(box));
  return texts;
}

using texts = std::vector<std::string>;

const std::string marker_file = "OS2/DRIVERS/VORTANE/GRAPHICS.QVD";
const std::string need15 =
    "At least 15 megabytes of free disk space must be available on the boot drive!";
const std::string need2 =
    "At least 2 megabytes of free disk space must be available on the boot drive!";

fs::path good_installer(const installer_sandbox& box) {
  return qvxtest::make_installer(box.work, qvxtest::sample_header_fields(2),
                                 {qvxtest::sample_package(), qvxtest::sample_package(3)});
}

// Start-up went through when the wizard loop showed its first page; the user leaves
// there with Exit, which ends the wizard and the program with 0.
const char* const exit_at_notice = "329 press 258\n";

bool reached_wizard(const qvxtest::run_result& run) {
  auto dialogs = run.dialogs();
  return dialogs.size() == 1 && dialogs[0].rfind("329 ", 0) == 0 && run.exit_code == 0;
}

TEST(InstallerRun, StubWithoutPayloadExits2) {
  installer_sandbox box;
  qvxtest::write_machine_ini(box.machine);
  auto run = box.run(qvxtest::make_installer(box.work, {}));
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_EQ(box_texts(run), texts{"Could not find Selfinstaller header in executable."});
}

TEST(InstallerRun, HeaderWithoutTerminatorExits3) {
  installer_sandbox box;
  qvxtest::write_machine_ini(box.machine);
  // No '~' within the 32,384 bytes after the marker (a package's "~" would count).
  auto payload = qvxpack::build_payload("P-V-Setup title-C:\\-------L-100-275-1-Main", {});
  payload.insert(payload.end(), 40000, 'x');
  auto run = box.run(qvxtest::make_installer(box.work, payload));
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(box_texts(run), texts{"Could not load all required variables!"});
}

TEST(InstallerRun, GoodPayloadReachesTheWizardLoop) {
  installer_sandbox box;
  qvxtest::write_machine_ini(box.machine);
  auto run = box.run(good_installer(box), box.script(exit_at_notice));
  EXPECT_TRUE(reached_wizard(run)) << run.exit_code << "\n" << run.err;
  EXPECT_EQ(box_texts(run), texts{});
}

// Free space on the boot drive: 15 megabytes, or 2 when the driver marker file exists.
TEST(InstallerRun, ChecksTheFreeSpaceOfTheBootDrive) {
  struct space_case {
    char boot;
    const char* free_space;
    const char* marker_drive;   // where the driver marker file is, or ""
    int exit_code;
    texts boxes;
  };
  const space_case cases[] = {
      {'C', "C = 14", "", 4, {need15}},
      {'C', "C = 14", "C", 0, {}},
      {'C', "C = 1", "C", 4, {need2}},
      {'C', "C = 2", "C", 0, {}},
      {'C', "C = 15", "", 0, {}},
      {'C', "C = 0\nD = 500", "", 4, {need15}},
      {'D', "D = 14", "D", 0, {}},
      {'D', "D = 14\nC = 500", "C", 4, {need15}},   // the marker counts on the boot drive
      {'D', "D = 1\nC = 500", "D", 4, {need2}},
  };
  for (const auto& c : cases) {
    installer_sandbox box;
    qvxtest::write_machine_ini(box.machine, c.boot, c.free_space);
    if (*c.marker_drive) qvxtest::write_text(box.drive(*c.marker_drive) / marker_file, "QVD");
    auto run = box.run(good_installer(box), box.script(exit_at_notice));
    std::string label = std::string("boot ") + c.boot + ", " + c.free_space + ", marker on " +
                        c.marker_drive;
    EXPECT_EQ(run.exit_code, c.exit_code) << label << "\n" << run.err;
    EXPECT_EQ(box_texts(run), c.boxes) << label;
    EXPECT_EQ(reached_wizard(run), c.exit_code == 0) << label;
  }
}

TEST(InstallerRun, MessageBoxesCarryTheSetupTitle) {
  installer_sandbox box;
  qvxtest::write_machine_ini(box.machine, 'C', "C = 3");
  auto run = box.run(good_installer(box));
  ASSERT_EQ(run.message_boxes().size(), 1u) << run.err;
  EXPECT_EQ(run.message_boxes()[0].rfind("Lumetra Quorvix Setup|" + need15 + "|", 0), 0u)
      << run.message_boxes()[0];
}

// The stub reads its own file however it was started.
TEST(InstallerRun, FindsItsOwnFileHoweverStarted) {
  installer_sandbox box;
  qvxtest::write_machine_ini(box.machine);
  fs::path installer = good_installer(box);
  fs::path link_dir = box.root.path() / "links";
  fs::create_directories(link_dir);
  fs::create_symlink(installer, link_dir / "setup");

  struct start {
    const char* how;
    fs::path program;
    std::string argv0;
    std::map<std::string, std::string> env;
  };
  const start starts[] = {
      {"relative path", installer, "./qvxinst", {}},
      {"PATH look-up", installer, "qvxinst", {{"PATH", box.work.string() + ":/usr/bin:/bin"}}},
      {"symbolic link", link_dir / "setup", (link_dir / "setup").string(), {}},
  };
  for (const auto& s : starts) {
    auto env = s.env;
    env.merge(box.script(exit_at_notice));
    auto run = box.run(s.program, env, s.argv0);
    EXPECT_TRUE(reached_wizard(run)) << s.how << "\n" << run.err;
    EXPECT_EQ(box_texts(run), texts{}) << s.how;
  }
}

// A payload whose header closes before the package count is refused like one without
// its terminator.
TEST(InstallerRun, HeaderWithoutPackageCountExits3) {
  installer_sandbox box;
  qvxtest::write_machine_ini(box.machine);
  auto payload = qvxpack::build_payload("P-V-T-C:\\~", {});
  auto run = box.run(qvxtest::make_installer(box.work, payload));
  EXPECT_EQ(run.exit_code, 3) << run.err;
  EXPECT_EQ(box_texts(run), texts{"Could not load all required variables!"});
}

// The welcome page unpacks a file of package 0; without that package's marker the
// program ends there.
TEST(InstallerRun, MissingPackageMarkerExits2) {
  installer_sandbox box;
  qvxtest::write_machine_ini(box.machine);
  std::string header;
  std::string error;
  ASSERT_TRUE(qvxpack::format_setup_header(qvxtest::sample_header_fields(2), header, error));
  auto run = box.run(qvxtest::make_installer(box.work, qvxpack::build_payload(header, {})),
                     box.script("329 press 371\n"));
  EXPECT_EQ(run.exit_code, 2) << run.err;
  EXPECT_EQ(box_texts(run), texts{"Could not find ACE header in executable."});
}

}  // namespace
