// The C runtime with OS/2 paths: streams, low-level handles and names.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "machine_fixture.h"
#include "platform/os2.h"
#include "platform/crt.h"

// Each test starts on the standard machine with C:\OS2\INSTALL created.
class CrtTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standard_machine();
    std::filesystem::create_directories(c("OS2/INSTALL"));
  }
};

TEST_F(CrtTest, StreamsUseOs2Paths) {
  FILE* f = fopen("C:\\OS2\\INSTALL\\KPINST.LOG", "ab");
  ASSERT_NE(f, nullptr);
  // The 11 is "[Quorvix]" (9 characters) plus CR LF.
  EXPECT_EQ(fprintf(f, "[%s]\r\n", "Quorvix"), 11);
  EXPECT_EQ(fclose(f), 0);
  f = fopen("c:/os2/install/kpinst.log", "ab");  // appends to the same file
  ASSERT_NE(f, nullptr);
  fputs("<End>\r\n", f);
  EXPECT_EQ(fclose(f), 0);
  EXPECT_EQ(file_text(c("OS2/INSTALL/KPINST.LOG")), "[Quorvix]\r\n<End>\r\n");

  f = fopen("C:\\OS2\\INSTALL\\KPINST.LOG", "rb");
  ASSERT_NE(f, nullptr);
  char line[64];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "[Quorvix]\r\n");
  // Seven bytes back from the end is exactly "<End>\r\n".
  EXPECT_EQ(fseek(f, -7, SEEK_END), 0);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "<End>\r\n");
  fclose(f);

  // "wb" truncates. Seeking to 0 and writing "N" then overwrites only the first byte, which turns
  // "new" into "New".
  f = fopen("C:\\OS2\\INSTALL\\KPINST.LOG", "wb");  // truncates
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  EXPECT_EQ(fseek(f, 0, SEEK_SET), 0);
  fputs("N", f);
  fclose(f);
  EXPECT_EQ(file_text(c("OS2/INSTALL/KPINST.LOG")), "New");
}

TEST_F(CrtTest, FopenRefusals) {
  put_file(c("RO.TXT"), "ro");
  chmod(c("RO.TXT").c_str(), 0444);
  struct {
    const char* path;
    const char* mode;
    // In the table, a missing directory or unknown drive gives ENOENT and any write mode on a
    // read-only file gives EACCES. A directory gives EACCES, and a wildcard in the name or an
    // unknown mode gives EINVAL.
    int error;
  } cases[] = {
      {"C:\\MISSING.TXT", "rb", ENOENT},
      {"C:\\NODIR\\X.TXT", "wb", ENOENT},
      {"Q:\\X.TXT", "wb", ENOENT},
      {"C:\\RO.TXT", "wb", EACCES},
      {"C:\\RO.TXT", "ab", EACCES},
      {"C:\\RO.TXT", "r+b", EACCES},
      {"C:\\OS2", "wb", EACCES},
      {"C:\\A?.TXT", "wb", EINVAL},
      {"C:\\X.TXT", "qb", EINVAL},
  };
  for (const auto& t : cases) {
    // errno is cleared first, so a value left over from an earlier case cannot make the check
    // pass.
    errno = 0;
    EXPECT_EQ(fopen(t.path, t.mode), nullptr) << t.path << " " << t.mode;
    EXPECT_EQ(errno, t.error) << t.path << " " << t.mode;
  }
  FILE* f = fopen("C:\\RO.TXT", "rb");  // reading a read-only file is fine
  ASSERT_NE(f, nullptr);
  fclose(f);
  // A failed "wb" open inside a missing directory does not create that directory.
  EXPECT_FALSE(host_exists(c("NODIR")));
}

TEST_F(CrtTest, LowLevelHandles) {
  int h = open("C:\\OS2\\X.DAT", O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, S_IREAD | S_IWRITE | S_IEXEC);
  ASSERT_GE(h, 0);
  EXPECT_EQ(write(h, "abcdef", 6), 6);
  EXPECT_EQ(close(h), 0);
  h = open("c:\\os2\\x.dat", O_RDONLY | O_BINARY);
  ASSERT_GE(h, 0);
  char buffer[16] = {};
  EXPECT_EQ(read(h, buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "abcdef");
  EXPECT_EQ(close(h), 0);
  // O_EXCL on an existing file fails with EEXIST.
  EXPECT_EQ(open("C:\\OS2\\X.DAT", O_WRONLY | O_CREAT | O_EXCL, S_IREAD | S_IWRITE), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(open("C:\\OS2\\NONE.DAT", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  // Created without S_IWRITE: read-only once created.
  h = open("C:\\OS2\\RO.DAT", O_WRONLY | O_CREAT, S_IREAD);
  ASSERT_GE(h, 0);
  // The handle that created the file can still write to it. Only a later open for writing is
  // refused.
  EXPECT_EQ(write(h, "x", 1), 1);
  close(h);
  EXPECT_EQ(open("C:\\OS2\\RO.DAT", O_WRONLY | O_TRUNC), -1);
  EXPECT_EQ(errno, EACCES);
}

TEST_F(CrtTest, RemoveDeletesWritableFilesOnly) {
  put_file(c("A.TXT"), "a");
  put_file(c("RO.TXT"), "r");
  chmod(c("RO.TXT").c_str(), 0444);
  // remove finds the file in any case. Removing it again gives ENOENT, and read-only files and
  // directories give EACCES.
  EXPECT_EQ(remove("c:\\a.txt"), 0);
  EXPECT_FALSE(host_exists(c("A.TXT")));
  EXPECT_EQ(remove("C:\\A.TXT"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(remove("C:\\RO.TXT"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(remove("C:\\OS2"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(host_exists(c("RO.TXT")));
  EXPECT_TRUE(host_exists(c("OS2")));
}

TEST_F(CrtTest, RenameNeverReplaces) {
  put_file(c("A.TXT"), "a");
  put_file(c("B.TXT"), "b");
  // An existing target is refused with EACCES and another drive with EXDEV. A move into a
  // subdirectory and a change of case only both succeed, and the latter changes the host name.
  EXPECT_EQ(rename("C:\\A.TXT", "C:\\B.TXT"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(file_text(c("B.TXT")), "b");
  EXPECT_EQ(rename("C:\\A.TXT", "D:\\A.TXT"), -1);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(rename("C:\\A.TXT", "C:\\OS2\\C.TXT"), 0);
  EXPECT_EQ(file_text(c("OS2/C.TXT")), "a");
  EXPECT_EQ(rename("C:\\OS2\\C.TXT", "C:\\OS2\\c.txt"), 0);  // a change of case
  EXPECT_TRUE(host_exists(c("OS2/c.txt")));
  EXPECT_FALSE(host_exists(c("OS2/C.TXT")));
  EXPECT_EQ(rename("C:\\NONE", "C:\\X"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtTest, DirectoriesAndAccess) {
  // mkdir creates one level only. A name differing only in case is EEXIST, and a missing parent is
  // ENOENT.
  EXPECT_EQ(mkdir("C:\\QVX"), 0);
  EXPECT_EQ(mkdir("c:\\qvx"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(mkdir("C:\\QVX\\A\\B"), -1);
  EXPECT_EQ(errno, ENOENT);
  put_file(c("QVX/F.TXT"), "f");
  EXPECT_EQ(rmdir("C:\\QVX"), -1);  // not empty
  EXPECT_EQ(rmdir("C:\\QVX\\F.TXT"), -1);
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_EQ(rmdir("C:\\"), -1);
  EXPECT_EQ(errno, EACCES);
  ASSERT_EQ(DosSetCurrentDir("C:\\OS2\\INSTALL"), 0u);
  // A drive's current directory cannot be removed until the current directory moves elsewhere.
  EXPECT_EQ(rmdir("C:\\OS2\\INSTALL"), -1);  // the current directory of C:
  EXPECT_EQ(errno, EACCES);
  ASSERT_EQ(DosSetCurrentDir("C:\\"), 0u);
  EXPECT_EQ(rmdir("C:\\OS2\\INSTALL"), 0);

  chmod(c("QVX/F.TXT").c_str(), 0444);
  // Mode 0 tests existence, 4 tests reading and 2 tests writing.
  EXPECT_EQ(access("C:\\QVX\\F.TXT", 0), 0);
  EXPECT_EQ(access("C:\\QVX\\F.TXT", 4), 0);
  EXPECT_EQ(access("C:\\QVX\\F.TXT", 2), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(access("C:\\QVX", 0), 0);
  EXPECT_EQ(access("C:\\QVX\\NONE", 0), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(CrtTest, OwnExecutableOpensByItsArgv0) {
  // The test program opens itself through argv[0] however it was started: by a
  // relative path through a symbolic link, and by a PATH look-up.
  std::filesystem::create_directories(dir + "/bin");
  // Links the running test binary under dir/bin, so that it can be started both by a relative path
  // and by a look-up on PATH.
  std::filesystem::create_symlink(std::filesystem::read_symlink("/proc/self/exe"), dir + "/bin/qvx-self");
  const char* test = "--gtest_filter=CrtChild.OpensOwnExecutable";
  for (const char* argv0 : {"./bin/qvx-self", "qvx-self"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, the chdir makes ./bin resolve, and PATH is limited to dir/bin so execlp finds
    // qvx-self there. QVX_CHILD_ARGV0 tells the child test what to open. Exit codes 3 and 4 mark a
    // failed chdir and a failed exec, and both fail the status check.
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(3);
      setenv("PATH", (dir + "/bin").c_str(), 1);
      setenv("QVX_CHILD_ARGV0", argv0, 1);
      setenv("OS2_MACHINE", (dir + "/child-machine").c_str(), 1);
      execlp(argv0, argv0, test, "--gtest_brief=1", static_cast<char*>(nullptr));
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << argv0 << " status " << status;
  }
}

// Runs only as the child of the test above.
TEST(CrtChild, OpensOwnExecutable) {
  const char* argv0 = getenv("QVX_CHILD_ARGV0");
  // In a normal run this test is skipped.
  if (argv0 == nullptr) GTEST_SKIP() << "runs as a child of OwnExecutableOpensByItsArgv0";
  FILE* f = fopen(argv0, "rb");
  ASSERT_NE(f, nullptr);
  char magic[4] = {};
  ASSERT_EQ(fread(magic, 1, 4, f), 4u);
  // The first four bytes must be the ELF magic, and the size must equal the binary's size, so the
  // whole file is reachable through argv[0].
  EXPECT_EQ(std::string(magic, 4), "\x7f" "ELF");
  ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(static_cast<uintmax_t>(ftell(f)), std::filesystem::file_size("/proc/self/exe"));
  fclose(f);
}

TEST_F(CrtTest, BeginthreadRunsTheFunction) {
  // The promise is static because the thread function is a lambda without captures. Reassigning it
  // gives each run a fresh promise, and the 30-second wait fails the test instead of hanging it.
  static std::promise<void*> got;
  got = std::promise<void*>();
  int marker = 0;
  int id = _beginthread([](void* arg) { got.set_value(arg); }, nullptr, 0x8000, &marker);
  EXPECT_GT(id, 1);
  auto future = got.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(future.get(), &marker);
}
