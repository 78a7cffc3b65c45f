// The machine: provisioning, machine.ini, drive map, boot drive.
#include <unistd.h>

#include "machine_fixture.h"

// fresh does not exist yet, so pointing the layer at it creates a default machine: boot drive C at
// fresh/C.
TEST_F(MachineTest, ProvisionsNewMachineWhenDirectoryIsMissing) {
  std::string fresh = dir + "/machine";
  os2::use_machine_for_tests(fresh);
  EXPECT_EQ(os2::machine_dir(), fresh);
  EXPECT_EQ(os2::boot_drive(), 'C');
  EXPECT_EQ(os2::drive_root('C'), fresh + "/C");
  for (const char* sub : {"OS2", "OS2/INSTALL", "OS2/DLL", "OS2/BOOT", "OS2/MDOS"})
    EXPECT_TRUE(std::filesystem::is_directory(fresh + "/C/" + sub)) << sub;
  std::string config = file_text(fresh + "/C/CONFIG.SYS");
  // CONFIG.SYS has CRLF line ends, and no two bare LF characters follow each other.
  EXPECT_NE(config.find("LIBPATH=.;C:\\OS2\\DLL;"), std::string::npos);
  EXPECT_NE(config.find("\r\n"), std::string::npos);
  EXPECT_EQ(config.find("\n\n"), std::string::npos);
  // Nothing of the product is there yet.
  EXPECT_FALSE(host_exists(fresh + "/C/OS2/DRIVERS/VORTANE"));
  EXPECT_FALSE(host_exists(fresh + "/C/OS2/INSTALL/KPINST.LOG"));
}

TEST_F(MachineTest, ProvisioningKeepsExistingFiles) {
  put_file(c("CONFIG.SYS"), "MINE\r\n");
  // Without machine.ini the machine is provisioned again, writing machine.ini while leaving the
  // existing CONFIG.SYS as it is.
  os2::use_machine_for_tests(dir);  // machine.ini is missing
  EXPECT_EQ(os2::boot_drive(), 'C');
  EXPECT_TRUE(host_exists(dir + "/machine.ini"));
  EXPECT_EQ(file_text(c("CONFIG.SYS")), "MINE\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(c("OS2/INSTALL")));
}

// Only the boot drive gets the OS2 tree and CONFIG.SYS; C is not in [drives], so it has no folder
// and no root, and E gets no tree.
TEST_F(MachineTest, HandWrittenMachineGetsTheTreeOnItsBootDriveOnly) {
  machine("[system]\nboot_drive = D\n[drives]\nD =\nE =\n");
  EXPECT_EQ(os2::boot_drive(), 'D');
  EXPECT_FALSE(host_exists(c()));
  EXPECT_TRUE(std::filesystem::is_directory(d("OS2/INSTALL")));
  EXPECT_NE(file_text(d("CONFIG.SYS")).find("SET PATH=D:\\OS2;"), std::string::npos);
  EXPECT_FALSE(host_exists(dir + "/E/OS2"));
  EXPECT_FALSE(os2::drive_root('C'));
  // Drives are numbered from A as 1, so D is 4; the current drive starts at the boot drive.
  EXPECT_EQ(os2::current_drive(), 4);
}

// An existing "os2" folder in any letter case counts, so neither CONFIG.SYS nor an upper-case OS2
// folder is added.
TEST_F(MachineTest, BootDriveWithAnOs2FolderIsLeftAsItIs) {
  put_file(d("os2/keep.txt"), "mine");
  machine("[system]\nboot_drive = D\n[drives]\nD =\n");
  EXPECT_EQ(os2::boot_drive(), 'D');
  EXPECT_FALSE(host_exists(d("CONFIG.SYS")));
  EXPECT_FALSE(host_exists(d("OS2")));
}

TEST_F(MachineTest, RelativeMachineDirectoryFromEnvironmentIsMadeAbsolute) {
  std::string old_cwd = std::filesystem::current_path();
  // The relative value in OS2_MACHINE is taken against the working directory at the time of the
  // call, which is restored before the checks.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::filesystem::create_directories(dir + "/rel");
  setenv("OS2_MACHINE", "rel/m", 1);
  os2::use_machine_for_tests("");
  std::string got = os2::machine_dir();
  unsetenv("OS2_MACHINE");
  ASSERT_EQ(chdir(old_cwd.c_str()), 0);
  EXPECT_EQ(got, dir + "/rel/m");
  EXPECT_TRUE(host_exists(dir + "/rel/m/machine.ini"));
}

TEST_F(MachineTest, IniSectionsKeysAndComments) {
  std::string host = dir + "/host;dir";
  std::filesystem::create_directories(host);
  std::filesystem::create_directories(dir + "/relative");
  // Section and key names match in any letter case, a lower-case drive letter is accepted, and
  // lines starting with ';' or '#' are skipped; the ';' inside "host;dir" stays in the value while
  // "   ; a host directory" is dropped.
  machine("; machine\n[System]\nBOOT_DRIVE = e:\n\n[drives]\n e = \nd = " + host +
          "   ; a host directory\nQ = relative\n# comment\n[pci]\nsource = none ; no bus\n[Modules]\nloaded = A.DLL, B.DLL\n");
  EXPECT_EQ(os2::boot_drive(), 'E');
  EXPECT_EQ(os2::ini_value("pci", "SOURCE"), "none");
  EXPECT_EQ(os2::ini_value("modules", "loaded"), "A.DLL, B.DLL");
  EXPECT_FALSE(os2::ini_value("pci", "missing"));
  EXPECT_FALSE(os2::ini_value("nosection", "source"));
  auto drives = os2::ini_section("DRIVES");
  ASSERT_EQ(drives.size(), 3u);
  // Entries keep the key as written ("e") and an empty value.
  EXPECT_EQ(drives[0], (std::pair<std::string, std::string>("e", "")));
  // An empty value maps the drive to the folder named by its upper-case letter in the machine
  // directory, which is created.
  EXPECT_EQ(os2::drive_root('e'), dir + "/E");
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/E"));
  EXPECT_EQ(os2::drive_root('D'), host);  // ';' inside a path is not a comment
  // A relative value is taken against the machine directory.
  EXPECT_EQ(os2::drive_root('Q'), dir + "/relative");
  EXPECT_FALSE(os2::drive_root('F'));
  // F is not configured and '1' is not a drive letter.
  EXPECT_FALSE(os2::drive_root('1'));
}

TEST_F(MachineTest, ResetForTestsDropsProcessState) {
  standard_machine();
  ASSERT_EQ(os2::set_current_drive(4), 0u);
  os2::set_hard_errors(false);
  std::filesystem::create_directories(c("SUB"));
  os2::ResolvedPath sub;
  ASSERT_EQ(os2::resolve_path("C:\\SUB", sub), 0u);
  ASSERT_EQ(os2::set_current_dir(sub), 0u);
  // Pointing the layer at a machine again sets the current drive back to C (3) and C's directory
  // to the root, and turns hard errors back on.
  os2::use_machine_for_tests(dir);
  EXPECT_EQ(os2::current_drive(), 3);
  EXPECT_EQ(os2::current_dir('C'), "\\");
  EXPECT_TRUE(os2::hard_errors_enabled());
}
