// OS2_FAULT_WRITE=N: the Nth space-taking operation fails as a full disk, nothing else.
#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "machine_fixture.h"
#include "platform/os2.h"
#include "platform/crt.h"

class FaultInjectionTest : public MachineTest {
 protected:
  void TearDown() override {
    // Clearing the variable keeps the fault from reaching the next test.
    unsetenv("OS2_FAULT_WRITE");
    os2::use_machine_for_tests("");
    MachineTest::TearDown();
  }
  // A machine whose operation number `n` fails: D:\OLD.TXT holds "old", C:\NEW.TXT "new".
  void machine_failing_at(int n) {
    // The files and the fault number are in place before standard_machine is called.
    put_file(d("OLD.TXT"), "old");
    put_file(c("OS2/WPSOBJ.TXT"), "");
    put_file(c("NEW.TXT"), "new");
    setenv("OS2_FAULT_WRITE", std::to_string(n).c_str(), 1);
    standard_machine();
  }
  // Counts the direct entries of a host directory.
  size_t entries(const std::string& host_dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(host_dir), {}));
  }
};

namespace {

// One space-taking operation: returns true when it failed as a full disk.
struct Operation {
  const char* name;
  std::function<bool()> fails_as_full_disk;
};

bool crt_full(int rc) { return rc == -1 && errno == ENOSPC; }

// Each operation takes room on D except WinCreateObject, which saves the store on C. DosCopy
// replaces D:\OLD.TXT.
const Operation operations[] = {
    {"open creates", [] { return crt_full(open("D:\\NEW.DAT", O_WRONLY | O_CREAT | O_BINARY, S_IREAD | S_IWRITE)); }},
    {"fopen creates", [] { return fopen("D:\\NEW.DAT", "wb") == nullptr && errno == ENOSPC; }},
    {"mkdir", [] { return crt_full(mkdir("D:\\NEWDIR")); }},
    {"DosCreateDir", [] { return DosCreateDir("D:\\NEWDIR", nullptr) == ERROR_DISK_FULL; }},
    {"DosCopy", [] { return DosCopy("C:\\NEW.TXT", "D:\\OLD.TXT", DCPY_EXISTING) == ERROR_DISK_FULL; }},
    {"WinCreateObject",
     [] { return WinCreateObject("WPFolder", "F", "OBJECTID=<F>", "<WP_DESKTOP>", CO_FAILIFEXISTS) == NULLHANDLE; }},
};

}  // namespace

TEST_F(FaultInjectionTest, TheFirstOperationOfEachKindFailsAndChangesNothing) {
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    // A fresh directory for each operation makes that operation the first counted one. The failure
    // must leave D holding only OLD.TXT and the store unchanged, and a second call succeeds
    // because only operation 1 fails.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    machine_failing_at(1);
    std::string store_before = file_text(c("OS2/WPSOBJ.TXT"));
    EXPECT_TRUE(op.fails_as_full_disk());
    EXPECT_EQ(entries(d()), 1u);  // OLD.TXT only: no file, directory or temporary copy
    EXPECT_EQ(file_text(d("OLD.TXT")), "old");
    EXPECT_EQ(file_text(c("OS2/WPSOBJ.TXT")), store_before);
    EXPECT_FALSE(op.fails_as_full_disk());  // only the first one fails
  }
}

TEST_F(FaultInjectionTest, WritesCountOneEachAndOnlyTheNamedOneFails) {
  machine_failing_at(3);
  // Creating the file counts as 1 and each write counts as 1, so the third call fails. The fourth
  // still succeeds, and the file ends up as "abef".
  int h = open("D:\\LOW.DAT", O_WRONLY | O_CREAT | O_BINARY, S_IREAD | S_IWRITE);  // 1
  ASSERT_GE(h, 0);
  EXPECT_EQ(write(h, "ab", 2), 2);  // 2
  EXPECT_TRUE(crt_full(write(h, "cd", 2)));  // 3
  EXPECT_EQ(write(h, "ef", 2), 2);
  close(h);
  EXPECT_EQ(file_text(d("LOW.DAT")), "abef");
}

TEST_F(FaultInjectionTest, ReadingRenamingAndRemovingAreNotCounted) {
  machine_failing_at(2);
  char buffer[8];
  // Reads, an fopen for reading, rename, DosQueryPathInfo, remove and rmdir are not counted. Only
  // the two mkdir calls count, so TWO is operation 2.
  int h = open("D:\\OLD.TXT", O_RDONLY | O_BINARY);
  ASSERT_GE(h, 0);
  EXPECT_EQ(read(h, buffer, sizeof buffer), 3);
  close(h);
  FILE* f = fopen("D:\\OLD.TXT", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(rename("D:\\OLD.TXT", "D:\\MOVED.TXT"), 0);
  FILESTATUS3 status;
  EXPECT_EQ(DosQueryPathInfo("D:\\MOVED.TXT", FIL_STANDARD, &status, sizeof status), 0u);
  EXPECT_EQ(mkdir("D:\\ONE"), 0);  // 1
  EXPECT_EQ(remove("D:\\MOVED.TXT"), 0);
  EXPECT_EQ(rmdir("D:\\ONE"), 0);
  EXPECT_TRUE(crt_full(mkdir("D:\\TWO")));  // 2
}

TEST_F(FaultInjectionTest, AStreamWriteFailsItsFlushAndKeepsTheFile) {
  machine_failing_at(1);
  FILE* f = fopen("D:\\OLD.TXT", "r+b");  // opening an existing file takes no room
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fseek(f, 0, SEEK_END), 0);
  // fwrite only buffers. The counted write is the flush, which fails with ENOSPC and leaves the
  // file unchanged.
  EXPECT_EQ(fwrite("new", 1, 3, f), 3u);  // buffered
  EXPECT_EQ(fflush(f), EOF);
  EXPECT_EQ(errno, ENOSPC);
  fclose(f);
  EXPECT_EQ(file_text(d("OLD.TXT")), "old");
}

TEST_F(FaultInjectionTest, ACopyCutShortLeavesAFixedNameThatTheNextCopyReplaces) {
  standard_machine();
  put_file(d("OLD.TXT"), "old");
  // A leftover temporary under the fixed name is replaced even when it is read-only. Afterwards
  // only OLD.TXT remains.
  put_file(d("OLD.TXT" DOSCOPY_TEMP_SUFFIX), "half");  // a copy killed before its rename
  chmod(d("OLD.TXT" DOSCOPY_TEMP_SUFFIX).c_str(), 0444);
  put_file(c("NEW.TXT"), "new");
  ASSERT_EQ(DosCopy("C:\\NEW.TXT", "D:\\OLD.TXT", DCPY_EXISTING), 0u);
  EXPECT_EQ(file_text(d("OLD.TXT")), "new");
  EXPECT_EQ(entries(d()), 1u);
}

TEST_F(FaultInjectionTest, AFullDriveFailsTheStoreOfObjects) {
  put_file(c("OS2/WPSOBJ.TXT"), "");
  // With 0 MB free on C, saving the store fails, WinCreateObject returns no handle and the store
  // stays empty.
  machine("[system]\nboot_drive = C\n[drives]\nC =\n[free_space_mb]\nC = 0\n");
  EXPECT_EQ(WinCreateObject("WPFolder", "F", "OBJECTID=<F>", "<WP_DESKTOP>", CO_FAILIFEXISTS), NULLHANDLE);
  EXPECT_EQ(file_text(c("OS2/WPSOBJ.TXT")), "");
}
