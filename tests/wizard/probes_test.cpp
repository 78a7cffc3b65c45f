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

class PreviousInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qvx-probe-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    fs::create_directories(dir_ / "E" / "OS2" / "INSTALL");
    std::ofstream(dir_ / "machine.ini") << "[system]\nboot_drive = E\n[drives]\nE =\n[pci]\nsource = none\n";
    os2::use_machine_for_tests(dir_.string());
    boot_drive_letter[0] = 'E';
    install_log_path[0] = 'E';
    strcpy(initial_destination_directory, "C:\\QVX");
  }
  void TearDown() override {
    boot_drive_letter[0] = 'C';
    install_log_path[0] = 'C';
    strcpy(initial_destination_directory, "C:\\QVX");
    fs::remove_all(dir_);
  }
  void write_log(const std::string& text) {
    std::ofstream(dir_ / "E" / "OS2" / "INSTALL" / "KPINST.LOG", std::ios::binary) << text;
  }
  fs::path dir_;
};

std::string section(const char* qvxconf) {
  return std::string("[Lumetra Quorvix]\r\n<Version>,7.0\r\n<Start>\r\n<NewDir>,E:\\X\r\n<FileInst>,") +
      qvxconf + "\r\n<FileInst>,E:\\X\\readme.txt\r\n<End>\r\n";
}

TEST_F(PreviousInstall, WithoutLogTheDefaultTakesTheBootDrive) {
  EXPECT_STREQ(find_previous_install_dir(), "E:\\QVX");
  EXPECT_EQ(find_previous_install_dir(), initial_destination_directory);
}

TEST_F(PreviousInstall, LogCases) {
  struct { std::string log; const char* result; const char* what; } cases[] = {
      {section("C:\\QVX\\qvxconf.exe") + section("D:\\Tools\\QVX\\qvxconf.exe"),
       "D:\\Tools\\QVX", "the newest section wins"},
      {section("D:\\Apps\\QVX\\QVXCONF.EXE"), "E:\\QVX", "the name is compared with its case"},
      {section("D:\\A\\qvxconf.exe") + "<FileInst>,F:\\B\\qvxconf.exe", "D:\\A",
       "a last line without line end does not count"},
      {"x<FileInst>,D:\\A\\qvxconf.exe\r\n", "E:\\QVX", "a line must start with '<'"},
      {"<FileInst>,qvxconf.exe\r\n", "E:\\QVX", "no backslash keeps the default"},
      {"<FileInst> D:\\A\\qvxconf.exe\r\n", "E:\\QVX", "no comma keeps the default"},
      {"<FileInst>,D:\\A\\qvxconf.exe\n<End>\n", "D:\\A", "LF line ends"},
      {"<FileInst>,D:\\Deep\\" + std::string(420, 'd') + "\\qvxconf.exe\r\n", "E:\\QVX",
       "a directory longer than 399 characters keeps the default"},
  };
  for (const auto& c : cases) {
    strcpy(initial_destination_directory, "C:\\QVX");
    write_log(c.log);
    EXPECT_STREQ(find_previous_install_dir(), c.result) << c.what;
  }
}

TEST_F(PreviousInstall, LongLinesAreReadInPieces) {
  // A qualifying piece in the middle of an over-long line counts like any line.
  write_log(std::string(8195, 'x') + "<FileInst>,D:\\P\\qvxconf.exe\r\n");
  EXPECT_STREQ(find_previous_install_dir(), "D:\\P");
}

TEST_F(PreviousInstall, ALaterCallWithoutLogKeepsTheFoundDirectory) {
  write_log(section("D:\\Apps\\QVX\\qvxconf.exe"));
  EXPECT_STREQ(find_previous_install_dir(), "D:\\Apps\\QVX");
  (fs::remove)(dir_ / "E" / "OS2" / "INSTALL" / "KPINST.LOG");
  // The first character is the boot drive's again; the rest stays.
  EXPECT_STREQ(find_previous_install_dir(), "E:\\Apps\\QVX");
}

}  // namespace
