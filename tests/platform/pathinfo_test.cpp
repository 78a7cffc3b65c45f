// DosQueryPathInfo and DosSetPathInfo at FIL_STANDARD: DOS dates and times in local
// time, the read-only attribute as host write bits.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "machine_fixture.h"
#include "platform/os2.h"

namespace {

FDATE date(int year, int month, int day) {
  FDATE d{};
  // The year field counts from 1980, so 2024 is stored as 44.
  d.year = static_cast<USHORT>(year - 1980);
  d.month = static_cast<USHORT>(month);
  d.day = static_cast<USHORT>(day);
  return d;
}
FTIME time_of(int hours, int minutes, int seconds) {
  FTIME t{};
  t.hours = static_cast<USHORT>(hours);
  t.minutes = static_cast<USHORT>(minutes);
  // twosecs holds half the seconds, so odd seconds round down: 56 gives 28, 31 gives 15.
  t.twosecs = static_cast<USHORT>(seconds / 2);
  return t;
}
// Copies the two-byte bitfield struct into a USHORT to compare the packed DOS word; sizeof is
// checked to be 2 in the bit layout test.
USHORT word(FDATE d) {
  USHORT w;
  std::memcpy(&w, &d, sizeof w);
  return w;
}
USHORT word(FTIME t) {
  USHORT w;
  std::memcpy(&w, &t, sizeof w);
  return w;
}

// A time zone with daylight saving, so that local time is not UTC.
class LocalTimeTest : public MachineTest {
 protected:
  std::string old_tz;
  bool had_tz = false;
  void SetUp() override {
    MachineTest::SetUp();
    // The old TZ, if any, is saved for TearDown to put back.
    if (const char* tz = getenv("TZ")) had_tz = true, old_tz = tz;
    // US Eastern: five hours behind UTC, with daylight time from the second Sunday of March to the
    // first Sunday of November; tzset makes the C library use it.
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    standard_machine();
  }
  void TearDown() override {
    if (had_tz) setenv("TZ", old_tz.c_str(), 1); else unsetenv("TZ");
    tzset();
    MachineTest::TearDown();
  }
};

}  // namespace

TEST(DosDateTime, BitLayoutIsTheDosWords) {
  // 2024-07-01: day 1, month 7, year 44 -> 44 << 9 | 7 << 5 | 1.
  EXPECT_EQ(word(date(2024, 7, 1)), (44 << 9) | (7 << 5) | 1);
  // 12:34:56 -> 12 << 11 | 34 << 5 | 28.
  EXPECT_EQ(word(time_of(12, 34, 56)), (12 << 11) | (34 << 5) | 28);
  EXPECT_EQ(sizeof(FDATE), 2u);
  EXPECT_EQ(sizeof(FTIME), 2u);
}

TEST_F(LocalTimeTest, SetWritesLocalTimeToTheHost) {
  put_file(c("A.TXT"), "hello");
  FILESTATUS3 s{};
  ASSERT_EQ(DosQueryPathInfo("C:\\A.TXT", FIL_STANDARD, &s, sizeof s), 0u);
  // All three dates and times are set alike.
  s.fdateCreation = s.fdateLastAccess = s.fdateLastWrite = date(2024, 7, 1);
  s.ftimeCreation = s.ftimeLastAccess = s.ftimeLastWrite = time_of(12, 0, 30);
  ASSERT_EQ(DosSetPathInfo("C:\\a.txt", FIL_STANDARD, &s, sizeof s, 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(c("A.TXT").c_str(), &st), 0);
  // 2024-07-01 00:00 UTC is 1719792000; adding 16 hours (57600) and 30 seconds gives 1719849630.
  EXPECT_EQ(st.st_mtime, 1719849630);  // 2024-07-01 16:00:30 UTC = 12:00:30 EDT
  EXPECT_EQ(st.st_atime, 1719849630);

  FILESTATUS3 back{};
  ASSERT_EQ(DosQueryPathInfo("C:\\A.TXT", FIL_STANDARD, &back, sizeof back), 0u);
  EXPECT_EQ(word(back.fdateLastWrite), word(date(2024, 7, 1)));
  EXPECT_EQ(word(back.ftimeLastWrite), word(time_of(12, 0, 30)));
  EXPECT_EQ(word(back.fdateCreation), word(date(2024, 7, 1)));  // creation reads as last write
  EXPECT_EQ(word(back.ftimeCreation), word(time_of(12, 0, 30)));
  EXPECT_EQ(word(back.fdateLastAccess), word(date(2024, 7, 1)));
  EXPECT_EQ(back.cbFile, 5u);
  // A 5-byte file is expected to report 4096 bytes allocated.
  EXPECT_EQ(back.cbFileAlloc, 4096u);
  EXPECT_EQ(back.attrFile, static_cast<ULONG>(FILE_NORMAL));
}

TEST_F(LocalTimeTest, QueryReadsHostTimesAsLocalTime) {
  put_file(c("W.TXT"), "");
  // times[0] is the access time and times[1] the modification time.
  struct timespec times[2] = {{1704067200, 0}, {1704110401, 0}};  // 2024-01-01 00:00 / 12:00:01 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, c("W.TXT").c_str(), times, 0), 0);
  FILESTATUS3 s{};
  ASSERT_EQ(DosQueryPathInfo("C:\\W.TXT", FIL_STANDARD, &s, sizeof s), 0u);
  EXPECT_EQ(word(s.fdateLastWrite), word(date(2024, 1, 1)));
  // 12:00:01 UTC is 07:00:01 EST; the odd second rounds down to 0.
  EXPECT_EQ(word(s.ftimeLastWrite), word(time_of(7, 0, 0)));  // EST, seconds in steps of two
  // Midnight UTC on New Year's Day is 19:00 the evening before in EST.
  EXPECT_EQ(word(s.fdateLastAccess), word(date(2023, 12, 31)));
  EXPECT_EQ(word(s.ftimeLastAccess), word(time_of(19, 0, 0)));
}

TEST_F(LocalTimeTest, TimesBefore1980ReadAsTheFirstDosDay) {
  put_file(c("OLD.TXT"), "");
  // Access at 0 and modification 365 days later, 1971-01-01 UTC; both are before 1980.
  struct timespec times[2] = {{0, 0}, {86400 * 365, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, c("OLD.TXT").c_str(), times, 0), 0);
  FILESTATUS3 s{};
  ASSERT_EQ(DosQueryPathInfo("C:\\OLD.TXT", FIL_STANDARD, &s, sizeof s), 0u);
  // A pre-1980 stamp reads as 1980-01-01 with time 0.
  EXPECT_EQ(word(s.fdateLastWrite), word(date(1980, 1, 1)));
  EXPECT_EQ(word(s.ftimeLastWrite), 0);
}

TEST_F(LocalTimeTest, ZeroStampsAreLeftAndImpossibleOnesRefused) {
  put_file(c("Z.TXT"), "");
  struct timespec times[2] = {{1704067200, 0}, {1704110400, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, c("Z.TXT").c_str(), times, 0), 0);
  FILESTATUS3 s{};
  s.fdateLastWrite = date(2020, 2, 2);
  // Only the last-write date is set; access has a zero date and time and is left alone, while last
  // write becomes 2020-02-02 at midnight.
  ASSERT_EQ(DosSetPathInfo("C:\\Z.TXT", FIL_STANDARD, &s, sizeof s, 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(c("Z.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_atime, 1704067200);  // zero date and time: unchanged
  EXPECT_NE(st.st_mtime, 1704110400);
  FILESTATUS3 bad{};
  // February 30 and month 13 are refused as parameter errors.
  bad.fdateLastWrite = date(2021, 2, 30);
  EXPECT_EQ(DosSetPathInfo("C:\\Z.TXT", FIL_STANDARD, &bad, sizeof bad, 0), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  bad.fdateLastWrite = date(2021, 13, 1);
  EXPECT_EQ(DosSetPathInfo("C:\\Z.TXT", FIL_STANDARD, &bad, sizeof bad, 0), static_cast<APIRET>(ERROR_INVALID_PARAMETER));
}

TEST_F(MachineTest, ReadOnlyAttributeIsTheHostWriteBits) {
  standard_machine();
  put_file(c("R.TXT"), "r");
  FILESTATUS3 s{};
  ASSERT_EQ(DosQueryPathInfo("C:\\R.TXT", FIL_STANDARD, &s, sizeof s), 0u);
  s.attrFile = FILE_READONLY | FILE_HIDDEN | FILE_ARCHIVED;
  ASSERT_EQ(DosSetPathInfo("C:\\R.TXT", FIL_STANDARD, &s, sizeof s, 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(c("R.TXT").c_str(), &st), 0);
  // FILE_READONLY clears every write bit (0222) on the host.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  ASSERT_EQ(DosQueryPathInfo("C:\\R.TXT", FIL_STANDARD, &s, sizeof s), 0u);
  EXPECT_EQ(s.attrFile, static_cast<ULONG>(FILE_READONLY));  // hidden and archived are not kept
  s.attrFile = 0;
  // Clearing the attribute gives the owner write bit (0200) back.
  ASSERT_EQ(DosSetPathInfo("C:\\R.TXT", FIL_STANDARD, &s, sizeof s, 0), 0u);
  ASSERT_EQ(stat(c("R.TXT").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0200, 0u);
  ASSERT_EQ(DosQueryPathInfo("C:\\R.TXT", FIL_STANDARD, &s, sizeof s), 0u);
  EXPECT_EQ(s.attrFile, static_cast<ULONG>(FILE_NORMAL));
}

TEST_F(MachineTest, PathInfoOfDirectoriesAndFailures) {
  standard_machine();
  std::filesystem::create_directories(c("OS2"));
  FILESTATUS3 s{};
  ASSERT_EQ(DosQueryPathInfo("C:\\os2", FIL_STANDARD, &s, sizeof s), 0u);
  // A directory reports FILE_DIRECTORY and size 0.
  EXPECT_EQ(s.attrFile, static_cast<ULONG>(FILE_DIRECTORY));
  EXPECT_EQ(s.cbFile, 0u);
  // A missing last name is file-not-found, and a missing folder on the way is path-not-found.
  EXPECT_EQ(DosQueryPathInfo("C:\\NONE", FIL_STANDARD, &s, sizeof s), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(DosQueryPathInfo("C:\\NONE\\X", FIL_STANDARD, &s, sizeof s), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(DosQueryPathInfo("Q:\\X", FIL_STANDARD, &s, sizeof s), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  // One byte short of a FILESTATUS3 is an overflow; level 3 is refused.
  EXPECT_EQ(DosQueryPathInfo("C:\\OS2", FIL_STANDARD, &s, sizeof s - 1), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(DosQueryPathInfo("C:\\OS2", 3, &s, sizeof s), static_cast<APIRET>(ERROR_INVALID_LEVEL));
  EXPECT_EQ(DosSetPathInfo("C:\\NONE", FIL_STANDARD, &s, sizeof s, 0), static_cast<APIRET>(ERROR_FILE_NOT_FOUND));
  char full[CCHMAXPATH];
  // The full name is built even for a missing file: ".." is removed, OS2 keeps the host's letters
  // and new.txt the caller's.
  ASSERT_EQ(DosQueryPathInfo("c:\\os2\\..\\os2\\new.txt", FIL_QUERYFULLNAME, full, sizeof full), 0u);
  EXPECT_STREQ(full, "C:\\OS2\\new.txt");
  // Four bytes cannot hold "C:\OS2" and its terminator.
  EXPECT_EQ(DosQueryPathInfo("C:\\OS2", FIL_QUERYFULLNAME, full, 4), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
}
