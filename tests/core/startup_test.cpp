// Start-up services against the test program's machine (boot drive D, 14 free
// megabytes on D, 300000 on C; see test_environment.cpp).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/machine.h"

// Product headers last: platform/crt.h maps C runtime names with macros.
#include "core/startup.h"
#include "core/state.h"
#include "core/variables.h"

namespace {

std::string take(char* heap) {
  std::string text = heap ? heap : "<null>";
  free(heap);
  return text;
}

TEST(Startup, BootDriveLetterReplacesTheFirstCharacterOnly) {
  set_install_drive_root("C:\\");
  query_boot_drive();
  EXPECT_STREQ(boot_drive_letter, "D");
  EXPECT_STREQ(install_drive_root, "D:\\");
  EXPECT_STREQ(config_sys_path, "D:\\CONFIG.SYS");
  EXPECT_STREQ(config_sys_backup_path, "D:\\CONFIG.QVX");
  EXPECT_STREQ(install_log_path, "D:\\OS2\\INSTALL\\KPINST.LOG");
  EXPECT_STREQ(driver_marker_path, "D:\\OS2\\DRIVERS\\VORTANE\\GRAPHICS.QVD");
  EXPECT_STREQ(user_path, "C:\\QVX");   // the wizard sets it later
  EXPECT_EQ(take(expand_variables("%BOOTDRIVE%:\\|%INSTALLPATH%|%WINPATH%")),
            "D:\\|D:\\|C:\\OS2\\MDOS\\WINOS2");
}

// A default install drive root longer than a drive root is cut to three characters.
TEST(Startup, InstallDriveRootKeepsADriveRootOfTheHeaderField) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\", "D:\\"}, {"E:\\", "D:\\"}, {"C:\\PRODUCTS\\QVX", "D:\\"}, {"X:", "D:"}};
  for (const auto& [field, expected] : cases) {
    set_install_drive_root(field);
    query_boot_drive();
    EXPECT_STREQ(install_drive_root, expected) << field;
  }
}

TEST(Startup, FreeMegabytesOfDrives) {
  EXPECT_EQ(free_megabytes(4), 14u);            // D, from the machine's override
  EXPECT_EQ(free_megabytes(3), 300000u);   // C: its bytes overflow 32 bits on the way
  EXPECT_EQ(free_megabytes(26), 0u);            // Z is not mapped
}

TEST(Startup, ChangeDirectorySetsTheDriveAndItsDirectory) {
  std::filesystem::create_directories(std::string(std::getenv("OS2_MACHINE")) + "/D/OS2/INSTALL");
  change_directory("D:\\OS2\\INSTALL");
  EXPECT_EQ(os2::current_drive(), 4);
  EXPECT_EQ(os2::current_dir('D'), "\\OS2\\INSTALL");
  change_directory("C:\\");
  EXPECT_EQ(os2::current_drive(), 3);
  EXPECT_EQ(os2::current_dir('C'), "\\");
  EXPECT_EQ(os2::current_dir('D'), "\\OS2\\INSTALL");   // each drive keeps its own
}

}  // namespace
