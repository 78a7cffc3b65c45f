// DosQuerySysInfo, DosError, DosQueryFSInfo.
#include <sys/statvfs.h>

#include "machine_fixture.h"
#include "platform/os2.h"

namespace {

// The free megabytes as the installer computes them.
unsigned long megabytes(const FSALLOCATE& a) {
  // Free bytes divided by 1048576, truncated toward zero: 14.9 megabytes reads as 14.
  return static_cast<unsigned long>(static_cast<double>(a.cUnitAvail) * a.cSectorUnit * a.cbSector / 1048576.0);
}

}  // namespace

TEST_F(MachineTest, SysInfoGivesBootDriveAndLimitsInOneCall) {
  // The boot drive is set to D, so the query must report 4 (A = 1).
  machine("[system]\nboot_drive = D\n[drives]\nC =\nD =\n");
  // Each value is read at its id minus one, which fits a buffer laid out from the first id of the
  // queried range.
  ULONG values[23] = {};
  ASSERT_EQ(DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_COMP_LENGTH, values, sizeof values), 0u);
  EXPECT_EQ(values[QSV_BOOT_DRIVE - 1], 4u);
  EXPECT_EQ(values[QSV_MAX_PATH_LENGTH - 1], 260u);
  EXPECT_EQ(values[QSV_MAX_COMP_LENGTH - 1], 255u);
  EXPECT_EQ(values[QSV_PAGE_SIZE - 1], 4096u);
  EXPECT_EQ(values[QSV_VERSION_MAJOR - 1], 20u);
  ULONG boot = 0;
  // A range of one id needs a buffer of just one ULONG.
  ASSERT_EQ(DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &boot, sizeof boot), 0u);
  EXPECT_EQ(boot, 4u);
}

TEST_F(MachineTest, SysInfoRefusesBadRangesAndSmallBuffers) {
  standard_machine();
  ULONG values[30];
  // A start of 0 and a start past the end are both refused as invalid parameters.
  EXPECT_EQ(DosQuerySysInfo(0, 5, values, sizeof values), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DosQuerySysInfo(6, 5, values, sizeof values), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  // An end beyond QSV_MAX is refused too.
  EXPECT_EQ(DosQuerySysInfo(1, QSV_MAX + 1, values, sizeof values), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  // 23 values need 23 ULONGs; a buffer one ULONG short gives ERROR_BUFFER_OVERFLOW, not a partial
  // fill.
  EXPECT_EQ(DosQuerySysInfo(1, 23, values, 22 * sizeof(ULONG)), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
}

TEST_F(MachineTest, DosErrorKeepsTheHardErrorMode) {
  standard_machine();
  EXPECT_TRUE(os2::hard_errors_enabled());
  EXPECT_EQ(DosError(FERR_DISABLEHARDERR), 0u);
  EXPECT_FALSE(os2::hard_errors_enabled());
  EXPECT_EQ(DosError(FERR_ENABLEHARDERR), 0u);
  EXPECT_TRUE(os2::hard_errors_enabled());
  // An unrecognised flag value is refused and leaves the mode as it was, as the next check shows.
  EXPECT_EQ(DosError(0x10), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(os2::hard_errors_enabled());
}

TEST_F(MachineTest, FsInfoReportsTheOverrideInWholeMegabytes) {
  // C and D get different overrides, so a lookup of the wrong drive shows up as a wrong megabyte
  // count.
  standard_machine("[free_space_mb]\nC = 14\nD = 15\n");
  FSALLOCATE a{};
  ASSERT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &a, sizeof a), 0u);
  // The sector size is fixed at 512 bytes even when the free space comes from an override.
  EXPECT_EQ(a.cbSector, 512u);
  EXPECT_EQ(megabytes(a), 14u);
  EXPECT_GE(a.cUnit, a.cUnitAvail);
  ASSERT_EQ(DosQueryFSInfo(4, FSIL_ALLOC, &a, sizeof a), 0u);
  EXPECT_EQ(megabytes(a), 15u);
  // Drive 0 stands for the current drive, and with this machine that is C, so it gives C's 14
  // megabytes.
  ASSERT_EQ(DosQueryFSInfo(0, FSIL_ALLOC, &a, sizeof a), 0u);  // the current drive, C
  EXPECT_EQ(megabytes(a), 14u);
}

TEST_F(MachineTest, FsInfoWithoutOverrideIsTheHostsFreeSpace) {
  standard_machine();
  FSALLOCATE a{};
  ASSERT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &a, sizeof a), 0u);
  struct statvfs vfs;
  // Without an override the free space comes from the host folder behind C, so statvfs on that
  // same folder gives the value to compare.
  ASSERT_EQ(statvfs(c().c_str(), &vfs), 0);
  double host_mb = static_cast<double>(vfs.f_bavail) * vfs.f_frsize / 1048576.0;
  EXPECT_NEAR(static_cast<double>(megabytes(a)), host_mb, 64.0);  // other writers may run meanwhile
}

TEST_F(MachineTest, FsInfoFailsForUnmappedOrMissingDrives) {
  // A drive whose host folder goes away after the start: a drive without its medium.
  std::filesystem::create_directories(dir + "/gone");
  machine("[drives]\nC =\nE = " + dir + "/gone\n[free_space_mb]\nE = 100\n");
  // Confirms the machine loaded before its E folder is removed.
  ASSERT_EQ(os2::boot_drive(), 'C');
  std::filesystem::remove(dir + "/gone");
  FSALLOCATE a{};
  // Drive 1 (A) is not mapped in this machine.
  EXPECT_EQ(DosQueryFSInfo(1, FSIL_ALLOC, &a, sizeof a), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  // 27 is past the last of the 26 drive letters.
  EXPECT_EQ(DosQueryFSInfo(27, FSIL_ALLOC, &a, sizeof a), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  // E is mapped but its folder is gone, so it is "not ready" rather than invalid, even with an
  // override for E.
  EXPECT_EQ(DosQueryFSInfo(5, FSIL_ALLOC, &a, sizeof a), static_cast<APIRET>(ERROR_NOT_READY));
  EXPECT_EQ(DosQueryFSInfo(3, 2, &a, sizeof a), static_cast<APIRET>(ERROR_INVALID_LEVEL));
  // A buffer one byte short of FSALLOCATE is refused, not partly filled.
  EXPECT_EQ(DosQueryFSInfo(3, FSIL_ALLOC, &a, sizeof a - 1), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
}
