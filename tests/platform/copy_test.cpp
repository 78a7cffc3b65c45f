// DosCopy of files.
#include <fcntl.h>
#include <sys/stat.h>

#include "machine_fixture.h"
#include "platform/os2.h"

// Name look-up ignores case, so C:\config.sys finds CONFIG.SYS.
TEST_F(MachineTest, CopyCreatesAndReplacesOnlyWithExisting) {
  standard_machine();
  put_file(c("CONFIG.SYS"), "LIBPATH=.;\r\n");
  // Both access and modification times are set to a fixed second, so the copy's time stamp can be
  // checked exactly.
  struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, c("CONFIG.SYS").c_str(), times, 0), 0);
  ASSERT_EQ(DosCopy("C:\\config.sys", "C:\\CONFIG.QVX", 0), 0u);
  EXPECT_EQ(file_text(c("CONFIG.QVX")), "LIBPATH=.;\r\n");
  struct stat st;
  ASSERT_EQ(stat(c("CONFIG.QVX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1600000000);  // the copy keeps the time stamp

  put_file(c("CONFIG.SYS"), "NEW\r\n");
  // Without DCPY_EXISTING, an existing target is refused and its contents stay the same.
  EXPECT_EQ(DosCopy("C:\\CONFIG.SYS", "C:\\CONFIG.QVX", 0), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(file_text(c("CONFIG.QVX")), "LIBPATH=.;\r\n");
  // DCPY_EXISTING writes into the existing spelling CONFIG.QVX, and no lowercase file appears
  // beside it.
  EXPECT_EQ(DosCopy("C:\\CONFIG.SYS", "C:\\config.qvx", DCPY_EXISTING), 0u);
  EXPECT_EQ(file_text(c("CONFIG.QVX")), "NEW\r\n");
  EXPECT_FALSE(host_exists(c("config.qvx")));
  // DCPY_APPEND adds the source to the end of the existing target.
  EXPECT_EQ(DosCopy("C:\\CONFIG.SYS", "C:\\CONFIG.QVX", DCPY_APPEND), 0u);
  EXPECT_EQ(file_text(c("CONFIG.QVX")), "NEW\r\nNEW\r\n");
  // No copy left behind: CONFIG.SYS, CONFIG.QVX and the OS2 folder of the new system.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c()), {}), 3);
}

// Each failure maps to its own code. A missing source file gives FILE_NOT_FOUND, while a missing
// source or target directory gives PATH_NOT_FOUND. A read-only target, a directory as target or
// source, and a copy onto itself under another case are all ACCESS_DENIED.
TEST_F(MachineTest, CopyFailures) {
  standard_machine();
  put_file(c("A.TXT"), "a");
  put_file(c("RO.TXT"), "old");
  std::filesystem::create_directories(c("DIR"));
  chmod(c("RO.TXT").c_str(), 0444);
  EXPECT_EQ(DosCopy("C:\\NONE", "C:\\B", 0), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DosCopy("C:\\X\\NONE", "C:\\B", 0), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(DosCopy("C:\\A.TXT", "C:\\X\\B", 0), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(DosCopy("C:\\A.TXT", "C:\\RO.TXT", DCPY_EXISTING), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(file_text(c("RO.TXT")), "old");
  EXPECT_EQ(DosCopy("C:\\A.TXT", "C:\\DIR", DCPY_EXISTING), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DosCopy("C:\\DIR", "C:\\DIR2", 0), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(DosCopy("C:\\A.TXT", "c:\\a.txt", DCPY_EXISTING), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(file_text(c("A.TXT")), "a");
  EXPECT_EQ(DosCopy("C:\\A.TXT", "Q:\\A.TXT", 0), static_cast<APIRET>(ERROR_INVALID_DRIVE));
}

TEST_F(MachineTest, CopyThatDoesNotFitKeepsTheOldTarget) {
  // Drive D has 1 MB free, so the 1.5 MB file (1572864 bytes) cannot fit.
  standard_machine("[free_space_mb]\nD = 1\n");
  put_file(c("BIG.DAT"), std::string(1536 * 1024, 'b'));
  put_file(d("BIG.DAT"), "old");
  EXPECT_EQ(DosCopy("C:\\BIG.DAT", "D:\\BIG.DAT", DCPY_EXISTING), static_cast<APIRET>(ERROR_DISK_FULL));
  EXPECT_EQ(file_text(d("BIG.DAT")), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d()), {}), 1);
  // Free space returns to exactly 1048576 bytes, and a later 1000-byte copy lowers it by exactly
  // 1000.
  EXPECT_EQ(os2::free_bytes('D'), 1048576u);  // the failed copy gave its room back
  put_file(c("SMALL.DAT"), std::string(1000, 's'));
  EXPECT_EQ(DosCopy("C:\\SMALL.DAT", "D:\\SMALL.DAT", 0), 0u);
  EXPECT_EQ(os2::free_bytes('D'), 1048576u - 1000);
}

// The source name is found in any case, and the source is gone after the move. A read-only target,
// a target on another drive and a missing source are refused, while a target that does not yet
// exist is created.
TEST_F(MachineTest, MoveReplaceReplacesInOneStepAndRefusesWhatOSTwoRefuses) {
  standard_machine();
  put_file(c("NEW.TMP"), "new");
  put_file(c("OLD.DAT"), "old");
  put_file(c("RO.DAT"), "kept");
  chmod(c("RO.DAT").c_str(), 0444);
  ASSERT_EQ(DosMoveReplace("C:\\new.tmp", "C:\\OLD.DAT"), 0u);
  EXPECT_EQ(file_text(c("OLD.DAT")), "new");
  EXPECT_FALSE(host_exists(c("NEW.TMP")));
  put_file(c("NEW.TMP"), "new");
  EXPECT_EQ(DosMoveReplace("C:\\NEW.TMP", "C:\\RO.DAT"), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(file_text(c("RO.DAT")), "kept");
  EXPECT_EQ(DosMoveReplace("C:\\NEW.TMP", "D:\\X.DAT"), static_cast<APIRET>(ERROR_NOT_SAME_DEVICE));
  EXPECT_EQ(DosMoveReplace("C:\\NONE", "C:\\X.DAT"), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(DosMoveReplace("C:\\NEW.TMP", "C:\\FRESH.DAT"), 0u);
  EXPECT_EQ(file_text(c("FRESH.DAT")), "new");
}
