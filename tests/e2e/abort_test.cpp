// An installation aborted while the files are unpacked (Cancel in the overwrite prompt
// that a newer file on the disk brings up), with Yes and with No to the question about
// deleting the files already copied.
#include <chrono>

#include "demo_machine.h"

namespace {

using namespace e2e;

const char kept_content[] = "a newer qvxpmi.dll that the user keeps\r\n";

// The installed files that the install log lists ("<FileInst>,C:\QVX\x" as "QVX/x").
std::vector<std::string> logged_files(const std::string& log) {
  std::vector<std::string> files;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!starts_with(line, "<FileInst>,C:\\")) continue;
    std::string path = line.substr(14, line.find('\r') - 14);
    for (char& c : path) if (c == '\\') c = '/';
    files.push_back(path);
  }
  return files;
}

void run_aborted(DemoMachine& m, const char* removal_answer) {
  // A file on the disk newer than the archived one brings up the overwrite prompt.
  fs::path newer = m.host('C', "QVX/dll/qvxpmi.dll");
  write_text(newer, kept_content);
  fs::last_write_time(newer, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365 * 5));

  run_result r = m.run(std::string(to_installation_type) +
                       "336 press 371\n339 press 371\n"
                       "269 press 267\n"  // Cancel
                       "msgbox \"User aborted installation!\" ok\n"
                       "msgbox \"Do you wish to delete the files that were already copied?\" " +
                       removal_answer +
                       "\n"
                       "341 press 371\n");  // no restart is offered
  ASSERT_EQ(r.exit_code, 5) << r.err;
  EXPECT_EQ(m.dialogs(), (std::vector<int>{329, 330, 331, 336, 339, 340, 269, 341}));
  std::vector<std::string> boxes = m.boxes();
  ASSERT_EQ(boxes.size(), 3u) << r.err;
  EXPECT_EQ(boxes[1], "User aborted installation!|OK");
  EXPECT_TRUE(starts_with(boxes[2], "Do you wish to delete the files that were already copied?|"));

  EXPECT_EQ(m.text('C', "QVX/dll/qvxpmi.dll"), kept_content);
  EXPECT_FALSE(m.exists('C', "QVX/readme.txt"));  // unpacked after the prompt, never written
  // No completion step after an abort; the configuration directories are made all the
  // same.
  EXPECT_EQ(m.config_sys(), initial_config_sys);
  EXPECT_FALSE(m.exists('C', "OS2/WPSOBJ.TXT"));
  EXPECT_FALSE(m.exists('C', "QVX/disk/setup.log"));
  EXPECT_FALSE(contains(m.install_log(), "<WPSFolderAdd>"));
  EXPECT_FALSE(contains(m.install_log(), "<CFAddLine>"));
}

TEST(AbortedInstallation, YesDeletesTheCopiedFiles) {
  DemoMachine m;
  run_aborted(m, "yes");
  std::string log = m.install_log();
  EXPECT_TRUE(ends_with(log, "<Removed>\r\n<End>\r\n")) << log;
  std::vector<std::string> files = logged_files(log);
  ASSERT_FALSE(files.empty()) << "nothing was unpacked before the prompt";
  for (const std::string& file : files) EXPECT_FALSE(m.exists('C', file)) << file;
  // Directories the installer created go with the files in them.
  EXPECT_FALSE(m.exists('C', "QVX/disk"));
  EXPECT_FALSE(m.exists('C', "CONFIG.QVX"));  // the run made it, the removal takes it
}

TEST(AbortedInstallation, NoKeepsTheCopiedFiles) {
  DemoMachine m;
  run_aborted(m, "no");
  std::string log = m.install_log();
  EXPECT_TRUE(ends_with(log, "<End>\r\n")) << log;
  EXPECT_FALSE(contains(log, "<Removed>"));
  std::vector<std::string> files = logged_files(log);
  ASSERT_FALSE(files.empty()) << "nothing was unpacked before the prompt";
  for (const std::string& file : files) EXPECT_TRUE(m.exists('C', file)) << file;
  EXPECT_EQ(m.text('C', "CONFIG.QVX"), initial_config_sys);
}

}  // namespace
