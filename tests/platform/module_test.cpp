// DosQueryModuleHandle and DosReplaceModule over [modules] loaded.
#include "machine_fixture.h"
#include "platform/os2.h"
#include "platform/crt.h"

TEST_F(MachineTest, LoadedModulesAreFoundByBaseNameOrPath) {
  // The [modules] loaded list is comma-separated; entries may be bare names or full OS/2 paths.
  standard_machine("[modules]\nloaded = qvxpmi.dll, C:\\OS2\\DLL\\DISPLAY.DLL\n");
  HMODULE h = 0;
  EXPECT_EQ(DosQueryModuleHandle("QVXPMI.DLL", &h), 0u);
  EXPECT_NE(h, 0u);
  HMODULE same = 0;
  // A base name matches in any letter case and without its ".DLL".
  EXPECT_EQ(DosQueryModuleHandle("qvxpmi", &same), 0u);
  EXPECT_EQ(same, h);
  EXPECT_EQ(DosQueryModuleHandle("DISPLAY.DLL", &same), 0u);
  EXPECT_NE(same, h);
  // The full path names the same module as its base name, so the handle matches.
  EXPECT_EQ(DosQueryModuleHandle("c:\\os2\\dll\\display.dll", &h), 0u);
  EXPECT_EQ(h, same);
  EXPECT_EQ(DosQueryModuleHandle("OTHER.DLL", &h), static_cast<APIRET>(ERROR_MOD_NOT_FOUND));
  // A failed lookup sets the handle to 0.
  EXPECT_EQ(h, 0u);
  // Same file name, but on another drive than the listed path, so nothing matches.
  EXPECT_EQ(DosQueryModuleHandle("D:\\DISPLAY.DLL", &h), static_cast<APIRET>(ERROR_MOD_NOT_FOUND));
}

TEST_F(MachineTest, NoModulesLoaded) {
  standard_machine();
  // Starts non-zero so the test can see the failure clear it.
  HMODULE h = 7;
  EXPECT_EQ(DosQueryModuleHandle("QVXPMI.DLL", &h), static_cast<APIRET>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(h, 0u);
}

TEST_F(MachineTest, ModuleFileCannotBeDeletedUntilReplaced) {
  standard_machine("[modules]\nloaded = C:\\QVX\\QVXPMI.DLL\n");
  put_file(c("QVX/QVXPMI.DLL"), "old module");
  // While its module is loaded, the file cannot be removed, renamed or opened for writing through
  // the C runtime, and its contents stay.
  EXPECT_EQ(remove("C:\\QVX\\QVXPMI.DLL"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(rename("C:\\QVX\\QVXPMI.DLL", "C:\\QVX\\OLD.DLL"), -1);
  EXPECT_EQ(open("C:\\QVX\\QVXPMI.DLL", O_WRONLY | O_CREAT | O_TRUNC, S_IREAD | S_IWRITE), -1);
  EXPECT_EQ(fopen("C:\\qvx\\qvxpmi.dll", "ab"), nullptr);
  EXPECT_EQ(file_text(c("QVX/QVXPMI.DLL")), "old module");

  // A name that is neither loaded nor present gives ERROR_FILE_NOT_FOUND, while PLAIN.DLL further
  // down exists but is not loaded and gives ERROR_MOD_NOT_FOUND.
  EXPECT_EQ(DosReplaceModule("C:\\QVX\\OTHER.DLL", nullptr, nullptr), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DosReplaceModule("c:\\qvx\\qvxpmi.dll", nullptr, nullptr), 0u);
  HMODULE h = 0;
  // After the replace call with no new file the module stays loaded, but its file may now be
  // removed.
  EXPECT_EQ(DosQueryModuleHandle("QVXPMI.DLL", &h), 0u);  // still loaded, from memory
  EXPECT_EQ(remove("C:\\QVX\\QVXPMI.DLL"), 0);
  EXPECT_FALSE(host_exists(c("QVX/QVXPMI.DLL")));
}

TEST_F(MachineTest, ReplaceModuleWithNewFileAndBackup) {
  standard_machine("[modules]\nloaded = C:\\QVX\\QVXPMI.DLL\n");
  put_file(c("QVX/QVXPMI.DLL"), "old");
  put_file(c("NEW.DLL"), "new");
  // The new file takes the module's place, and the old contents go to the backup name.
  EXPECT_EQ(DosReplaceModule("C:\\QVX\\QVXPMI.DLL", "C:\\NEW.DLL", "C:\\QVX\\QVXPMI.BAK"), 0u);
  EXPECT_EQ(file_text(c("QVX/QVXPMI.DLL")), "new");
  EXPECT_EQ(file_text(c("QVX/QVXPMI.BAK")), "old");
  put_file(c("QVX/PLAIN.DLL"), "p");
  EXPECT_EQ(DosReplaceModule("C:\\QVX\\PLAIN.DLL", nullptr, nullptr), static_cast<APIRET>(ERROR_MOD_NOT_FOUND));
}
