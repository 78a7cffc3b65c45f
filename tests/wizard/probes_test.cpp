// The previous installation directory from the install log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/state.h"
#include "platform/machine.h"
#include "wizard/probes.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a machine whose boot drive is E with an E\OS2\INSTALL directory for the log; only
// the first character of the drive and log-path globals is switched to E.
class PreviousInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, hence the writable buffer.
    std::string pattern = (fs::temp_directory_path() / "qvx-probe-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    fs::create_directories(dir_ / "E" / "OS2" / "INSTALL");
    std::ofstream(dir_ / "machine.ini") << "[system]\nboot_drive = E\n[drives]\nE =\n[pci]\nsource = none\n";
    os2::use_machine_for_tests(dir_.string());
    boot_drive_letter[0] = 'E';
    install_log_path[0] = 'E';
    // Reset because a found directory stays in this buffer after a call.
    strcpy(initial_destination_directory, "C:\\QVX");
  }
  void TearDown() override {
    boot_drive_letter[0] = 'C';
    install_log_path[0] = 'C';
    strcpy(initial_destination_directory, "C:\\QVX");
    fs::remove_all(dir_);
  }
  void write_log(const std::string& text) {
    // Binary mode keeps the \r\n line ends exactly as given.
    std::ofstream(dir_ / "E" / "OS2" / "INSTALL" / "KPINST.LOG", std::ios::binary) << text;
  }
  fs::path dir_;
};

// An installation section that wrote qvxconf.exe at `qvxconf`; `tail` comes before <End>.
std::string section(const char* qvxconf, const std::string& tail = "") {
  // name line, version, start, the directory, the qvxconf.exe record and one more file, then
  // `tail` and the end marker.
  return std::string("[Lumetra Quorvix]\r\n<Version>,7.0\r\n<Start>\r\n<NewDir>,E:\\X\r\n<FileInst>,") +
      qvxconf + "\r\n<FileInst>,E:\\X\\readme.txt\r\n" + tail + "<End>\r\n";
}

// The desktop object of the configuration program names qvxconf.exe too.
std::string program_object(const char* qvxconf) {
  return std::string("<WPSProgramAdd>,Quorvix^Configuration,") + qvxconf + ",<QVX_FOLDER>\r\n";
}

// The text of the log up to a section's "[" line: that offset is the section's id.
std::string uninstallation_of(const std::string& log_before) {
  // uninstallation_of("") names offset 0, the first section; uninstallation_of(older) names the
  // section right after `older`.
  return "[Lumetra Quorvix]\r\n<Version>,7.0\r\n<Uninstall>," + std::to_string(log_before.size()) +
      "\r\n<Uninstalled>," + std::to_string(log_before.size()) + "\r\n<End>\r\n";
}

TEST_F(PreviousInstall, WithoutLogTheDefaultTakesTheBootDrive) {
  // The default's drive letter becomes the boot drive's: "C:\QVX" turns into "E:\QVX", and the
  // returned pointer is the global buffer itself.
  EXPECT_STREQ(find_previous_install_dir(), "E:\\QVX");
  EXPECT_EQ(find_previous_install_dir(), initial_destination_directory);
}

// Each result is the qvxconf.exe path without its last backslash and file name, e.g.
// "D:\Tools\QVX\qvxconf.exe" gives "D:\Tools\QVX"; "E:\QVX" means no record counted.
TEST_F(PreviousInstall, LogCases) {
  const std::string older = section("C:\\QVX\\qvxconf.exe");
  struct { std::string log; const char* result; const char* what; } cases[] = {
      {older + section("D:\\Tools\\QVX\\qvxconf.exe"), "D:\\Tools\\QVX", "the newest section wins"},
      {section("D:\\Apps\\QVX\\QVXCONF.EXE"), "E:\\QVX", "the name is compared with its case"},
      {section("D:\\A\\qvxconf.exe", program_object("C:\\Q W\\qvxconf.exe")), "D:\\A",
       "a desktop object line after the file does not count"},
      {program_object("C:\\Q W\\qvxconf.exe") + section("D:\\A\\qvxconf.exe"), "D:\\A",
       "a desktop object line before the section does not count"},
      {older + section("D:\\Gone\\qvxconf.exe", "<Removed>\r\n"), "C:\\QVX",
       "a section rolled back after a failure does not count"},
      {older + uninstallation_of(""), "E:\\QVX", "an uninstalled section does not count"},
      {older + section("D:\\Gone\\qvxconf.exe") + uninstallation_of(older), "C:\\QVX",
       "the section before an uninstalled one counts again"},
      {section("D:\\A\\qvxconf.exe") + "<FileInst>,F:\\B\\qvxconf.exe", "D:\\A",
       "a last line without line end does not count"},
      {"<FileInst>,D:\\A\\qvxconf.exe\r\n", "E:\\QVX", "a record outside any section does not count"},
      {section("qvxconf.exe"), "E:\\QVX", "no backslash keeps the default"},
      {section("D:\\A\\qvxconf.exe.bak"), "E:\\QVX", "another file named after it does not count"},
      {"[Lumetra Quorvix]\n<Start>\n<FileInst>,D:\\A\\qvxconf.exe\n<End>\n", "D:\\A", "LF line ends"},
      {section(("D:\\Deep\\" + std::string(420, 'd') + "\\qvxconf.exe").c_str()), "E:\\QVX",
       "a directory longer than 399 characters keeps the default"},
      {section(("D:\\" + std::string(9000, 'd') + "\\qvxconf.exe").c_str(), program_object("C:\\B\\qvxconf.exe")),
       "E:\\QVX", "a record longer than any buffer is read whole, never in pieces"},
  };
  for (const auto& c : cases) {
    strcpy(initial_destination_directory, "C:\\QVX");
    write_log(c.log);
    EXPECT_STREQ(find_previous_install_dir(), c.result) << c.what;
  }
}

// A second call with no log keeps the directory found earlier and replaces only its first
// character.
TEST_F(PreviousInstall, ALaterCallWithoutLogKeepsTheFoundDirectory) {
  write_log(section("D:\\Apps\\QVX\\qvxconf.exe"));
  EXPECT_STREQ(find_previous_install_dir(), "D:\\Apps\\QVX");
  (fs::remove)(dir_ / "E" / "OS2" / "INSTALL" / "KPINST.LOG");
  // The first character is the boot drive's again; the rest stays.
  EXPECT_STREQ(find_previous_install_dir(), "E:\\Apps\\QVX");
}

}  // namespace
