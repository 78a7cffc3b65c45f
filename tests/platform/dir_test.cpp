// DosSetDefaultDisk, DosSetCurrentDir, DosCreateDir.
#include "machine_fixture.h"
#include "platform/os2.h"

TEST_F(MachineTest, DefaultDiskAndCurrentDirectory) {
  standard_machine();
  std::filesystem::create_directories(d("Apps/QVX"));
  // Drive numbers count from 1 for A, so 4 selects D. The relative path is resolved against D's
  // current directory and stored in its spelling on disk.
  EXPECT_EQ(DosSetDefaultDisk(4), 0u);
  EXPECT_EQ(os2::current_drive(), 4);
  EXPECT_EQ(DosSetCurrentDir("apps\\qvx"), 0u);
  EXPECT_EQ(os2::current_dir('D'), "\\Apps\\QVX");
  EXPECT_EQ(DosSetCurrentDir(".."), 0u);
  EXPECT_EQ(os2::current_dir('D'), "\\Apps");
  // A failed change on C leaves C's directory at the root.
  EXPECT_EQ(DosSetCurrentDir("C:\\NOWHERE"), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(os2::current_dir('C'), "\\");
  // Drive numbers 0, 27 and 1 are refused, and the current drive stays D.
  EXPECT_EQ(DosSetDefaultDisk(0), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(DosSetDefaultDisk(27), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(DosSetDefaultDisk(1), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(os2::current_drive(), 4);
}

TEST_F(MachineTest, CurrentDirectoryMustBeADirectory) {
  standard_machine();
  put_file(c("FILE.TXT"), "x");
  // A file is not accepted as a directory, and a name containing '|' is an invalid name.
  EXPECT_EQ(DosSetCurrentDir("C:\\FILE.TXT"), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(DosSetCurrentDir("C:\\"), 0u);
  EXPECT_EQ(DosSetCurrentDir("C:\\a|b"), static_cast<APIRET>(ERROR_INVALID_NAME));
}

TEST_F(MachineTest, CreateDirCreatesOneLevel) {
  standard_machine();
  // A new directory is created under the existing spelling of its parent. An existing directory or
  // the root is ACCESS_DENIED. A missing parent is PATH_NOT_FOUND and creates nothing.
  EXPECT_EQ(DosCreateDir("C:\\QVX", nullptr), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(c("QVX")));
  EXPECT_EQ(DosCreateDir("c:\\qvx\\Sub", nullptr), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(c("QVX/Sub")));  // into the existing spelling
  EXPECT_EQ(DosCreateDir("C:\\QVX", nullptr), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DosCreateDir("C:\\", nullptr), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DosCreateDir("C:\\A\\B", nullptr), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(host_exists(c("A")));
  EXPECT_EQ(DosCreateDir("Z:\\A", nullptr), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(DosCreateDir("C:\\A?", nullptr), static_cast<APIRET>(ERROR_INVALID_NAME));
}
