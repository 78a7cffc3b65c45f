// OS/2 path resolution and the sandbox rule.
#include "machine_fixture.h"
#include "platform/os2.h"
#include "platform/crt.h"

#include <functional>

namespace {

// One resolve_path input and the code expected; full is only read when rc is 0.
struct Case {
  const char* os2;
  unsigned long rc;
  const char* full;  // expected full OS/2 path when rc is 0
};

}  // namespace

class PathTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standard_machine();
    std::filesystem::create_directories(c("OS2/Install"));
    std::filesystem::create_directories(d("Data"));
    put_file(c("OS2/Install/Log.Txt"), "x");
    os2::ResolvedPath install;
    // Drive C's current directory becomes \OS2\Install, which the relative names in the tests
    // below resolve against.
    ASSERT_EQ(os2::resolve_path("C:\\OS2\\INSTALL", install), 0u);
    ASSERT_EQ(os2::set_current_dir(install), 0u);
  }
};

TEST_F(PathTest, ResolvesCaseInsensitivelyAgainstDriveAndDirectory) {
  // Existing parts take the host's letters ("Install", "Log.Txt") and missing ones keep the
  // caller's ("New File.txt", "NEW\Deeper"); "/" works as a separator, "C:log.txt" uses C's
  // current directory, and doubled or trailing separators are dropped.
  const Case cases[] = {
      {"C:\\os2\\install\\log.txt", NO_ERROR, "C:\\OS2\\Install\\Log.Txt"},
      {"c:/OS2/INSTALL/LOG.TXT", NO_ERROR, "C:\\OS2\\Install\\Log.Txt"},
      {"LOG.TXT", NO_ERROR, "C:\\OS2\\Install\\Log.Txt"},
      {"C:log.txt", NO_ERROR, "C:\\OS2\\Install\\Log.Txt"},
      {"..\\install\\.\\log.txt", NO_ERROR, "C:\\OS2\\Install\\Log.Txt"},
      {"\\OS2", NO_ERROR, "C:\\OS2"},
      {"C:", NO_ERROR, "C:\\OS2\\Install"},
      {"C:\\", NO_ERROR, "C:\\"},
      {"D:data\\New File.txt", NO_ERROR, "D:\\Data\\New File.txt"},
      {"C:\\OS2\\\\Install\\", NO_ERROR, "C:\\OS2\\Install"},
      {"NEW\\Deeper", NO_ERROR, "C:\\OS2\\Install\\NEW\\Deeper"},
      {"", ERROR_PATH_NOT_FOUND, nullptr},
  };
  for (const Case& t : cases) {
    os2::ResolvedPath r;
    EXPECT_EQ(os2::resolve_path(t.os2, r), t.rc) << t.os2;
    if (t.rc == NO_ERROR) {
      EXPECT_EQ(r.os2, t.full) << t.os2;
    }
  }
  os2::ResolvedPath r;
  ASSERT_EQ(os2::resolve_path("c:\\os2\\install\\LOG.TXT", r), 0u);
  // The host path lies under drive C's folder, spelled in the host's letters.
  EXPECT_EQ(r.host, c("OS2/Install/Log.Txt"));
  EXPECT_TRUE(r.exists);
  // Neither X nor its folder NEW exists, yet resolution succeeds and says so through the two
  // flags.
  ASSERT_EQ(os2::resolve_path("C:\\OS2\\NEW\\X", r), 0u);
  EXPECT_EQ(r.host, c("OS2/NEW/X"));
  EXPECT_FALSE(r.exists);
  EXPECT_FALSE(r.parent_exists);
  ASSERT_EQ(os2::resolve_path("C:\\OS2\\Install\\Log.Txt\\X", r), 0u);
  EXPECT_FALSE(r.parent_exists);  // a file is no directory
}

// Each hostile path either fails or names something inside its drive's root.
TEST_F(PathTest, HostilePathsStayInsideTheDrive) {
  std::filesystem::create_symlink("/etc", c("OS2/EscapeDir"));
  std::filesystem::create_symlink("/tmp/qvx-nowhere-target", c("Dangling"));
  std::filesystem::create_symlink(c("OS2"), c("InsideLink"));
  // A single name of 256 characters, and a path of 30 ten-character parts, 302 characters with
  // "C:".
  const std::string long_name = "C:\\" + std::string(256, 'A');
  std::string long_path = "C:";
  for (int i = 0; i < 30; ++i) long_path += "\\ABCDEFGHI";
  // ".." above the root stays at the root and a leading "/" means the drive's root; UNC names,
  // unmapped drives and reserved or control characters are refused; links leading out of the
  // drive, even dangling ones, are denied, while a link inside keeps its own name.
  const Case cases[] = {
      {"C:\\..\\..\\..\\etc\\passwd", NO_ERROR, "C:\\etc\\passwd"},
      {"C:..\\..\\..\\..\\", NO_ERROR, "C:\\"},
      {"..\\..\\..\\..\\..\\..\\tmp", NO_ERROR, "C:\\tmp"},
      {"/etc/passwd", NO_ERROR, "C:\\etc\\passwd"},
      {"C:/../../etc", NO_ERROR, "C:\\etc"},
      {"\\\\host\\share\\x", ERROR_INVALID_NAME, nullptr},
      {"//host/share", ERROR_INVALID_NAME, nullptr},
      {"Q:\\x", ERROR_INVALID_DRIVE, nullptr},
      {"1:\\x", ERROR_INVALID_DRIVE, nullptr},
      {"C:\\a:b", ERROR_INVALID_NAME, nullptr},
      {"C:\\a<b", ERROR_INVALID_NAME, nullptr},
      {"C:\\a>b", ERROR_INVALID_NAME, nullptr},
      {"C:\\a|b", ERROR_INVALID_NAME, nullptr},
      {"C:\\a\"b", ERROR_INVALID_NAME, nullptr},
      {"C:\\a*b", ERROR_INVALID_NAME, nullptr},
      {"C:\\a?b", ERROR_INVALID_NAME, nullptr},
      {"C:\\a\tb", ERROR_INVALID_NAME, nullptr},
      {"C:\\a\x1b" "b", ERROR_INVALID_NAME, nullptr},
      {"C:\\OS2\\EscapeDir\\passwd", ERROR_ACCESS_DENIED, nullptr},
      {"C:\\OS2\\ESCAPEDIR", ERROR_ACCESS_DENIED, nullptr},
      {"C:\\Dangling", ERROR_ACCESS_DENIED, nullptr},
      {"C:\\InsideLink\\Install", NO_ERROR, "C:\\InsideLink\\Install"},
      {long_name.c_str(), ERROR_FILENAME_EXCED_RANGE, nullptr},
      {long_path.c_str(), ERROR_FILENAME_EXCED_RANGE, nullptr},
  };
  for (const Case& t : cases) {
    os2::ResolvedPath r;
    unsigned long rc = os2::resolve_path(t.os2, r);
    EXPECT_EQ(rc, t.rc) << t.os2;
    if (rc != NO_ERROR) continue;
    EXPECT_EQ(r.os2, t.full) << t.os2;
    // Every successful result's host path must start with the canonical host folder of drive C.
    std::string root = std::filesystem::canonical(c()).string();
    EXPECT_EQ(r.host.compare(0, root.size(), root), 0) << t.os2 << " -> " << r.host;
  }
  // The hostile names create nothing outside the drive through the Control Program or
  // the C runtime.
  EXPECT_NE(DosCreateDir("C:\\OS2\\EscapeDir\\qvx-escape", nullptr), 0u);
  EXPECT_EQ(os2_fopen("C:\\Dangling", "wb"), nullptr);
  EXPECT_FALSE(host_exists("/tmp/qvx-nowhere-target"));
  EXPECT_FALSE(host_exists("/etc/qvx-escape"));
  EXPECT_NE(os2_remove("C:\\OS2\\EscapeDir\\hostname"), 0);
}

TEST_F(PathTest, WildcardsOnlyInTheLastNameOfASearch) {
  os2::ResolvedPath r;
  // With RESOLVE_WILDCARDS, "*" and "?" are kept as they are in the last name only; in a folder
  // name, or without the flag, they are refused.
  EXPECT_EQ(os2::resolve_path("C:\\OS2\\*.T?T", r, os2::RESOLVE_WILDCARDS), 0u);
  EXPECT_EQ(r.os2, "C:\\OS2\\*.T?T");
  EXPECT_EQ(os2::resolve_path("C:\\O*\\X", r, os2::RESOLVE_WILDCARDS), ERROR_INVALID_NAME);
  EXPECT_EQ(os2::resolve_path("C:\\OS2\\*", r), ERROR_INVALID_NAME);
}

TEST_F(PathTest, EachDriveKeepsItsOwnCurrentDirectory) {
  os2::ResolvedPath data;
  ASSERT_EQ(os2::resolve_path("D:\\DATA", data), 0u);
  // Setting D's directory changes only D's entry; the current drive stays C (3) until
  // set_current_drive.
  ASSERT_EQ(os2::set_current_dir(data), 0u);
  EXPECT_EQ(os2::current_dir('C'), "\\OS2\\Install");
  EXPECT_EQ(os2::current_dir('D'), "\\Data");
  EXPECT_EQ(os2::current_drive(), 3);  // setting D's directory does not change the drive
  EXPECT_EQ(os2::full_os2_path("x"), "C:\\OS2\\Install\\x");
  ASSERT_EQ(os2::set_current_drive(4), 0u);
  EXPECT_EQ(os2::full_os2_path("x"), "D:\\Data\\x");
  // "C:x" still resolves against C's own current directory after D became current.
  EXPECT_EQ(os2::host_path("C:x"), c("OS2/Install/x"));
  // Drive 5 (E) is not configured, and the failed call leaves D current.
  EXPECT_EQ(os2::set_current_drive(5), ERROR_INVALID_DRIVE);
  EXPECT_EQ(os2::current_drive(), 4);
}

TEST_F(PathTest, MissingDriveRootIsNotReady) {
  // The host folder goes after the start (a drive without its medium).
  std::filesystem::create_directories(dir + "/no-such-dir");
  // Without a [system] section the boot drive is C; E's folder exists while the machine starts and
  // is removed afterwards.
  machine("[drives]\nC =\nE = " + dir + "/no-such-dir\n");
  ASSERT_EQ(os2::boot_drive(), 'C');
  (std::filesystem::remove)(dir + "/no-such-dir");
  os2::ResolvedPath r;
  // A configured drive whose folder is gone is not ready, its folder is not created again, and
  // host_path yields a false value.
  EXPECT_EQ(os2::resolve_path("E:\\X", r), ERROR_NOT_READY);
  EXPECT_FALSE(host_exists(dir + "/no-such-dir"));
  EXPECT_FALSE(os2::host_path("E:\\X"));
}

TEST_F(PathTest, NamesChangedOnTheHostOrByTheMachineAreFoundWhateverTheirCase) {
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* asked;
    const char* found;  // nullptr: does not exist
  };
  // Each step changes the tree and asks again; found gives the name with the letters the host has
  // at that moment.
  const Step steps[] = {
      {"nothing there yet", [] {}, "D:\\data\\readme.txt", nullptr},
      {"made on the host", [&] { put_file(d("Data/ReadMe.TXT"), "1"); }, "D:\\DATA\\README.txt",
       "D:\\Data\\ReadMe.TXT"},
      {"replaced on the host in other letters",
       [&] {
         (std::filesystem::remove)(d("Data/ReadMe.TXT"));
         put_file(d("Data/README.TXT"), "2");
       },
       "d:\\data\\readme.txt", "D:\\Data\\README.TXT"},
      {"removed on the host", [&] { (std::filesystem::remove)(d("Data/README.TXT")); }, "D:\\Data\\Readme.txt",
       nullptr},
      {"made by the machine", [] { ASSERT_EQ(DosCreateDir("D:\\Data\\Sub", nullptr), 0u); }, "D:\\DATA\\SUB",
       "D:\\Data\\Sub"},
      {"renamed by the machine to other letters",
       [] { ASSERT_EQ(rename("D:\\Data\\Sub", "D:\\Data\\SUB"), 0); }, "d:\\data\\sub", "D:\\Data\\SUB"},
  };
  // Steps run in order, each seeing what the steps before it left.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    os2::ResolvedPath r;
    ASSERT_EQ(os2::resolve_path(step.asked, r), 0u);
    EXPECT_EQ(r.exists, step.found != nullptr);
    if (step.found) {
      EXPECT_EQ(r.os2, step.found);
    }
  }
}

// The folders on the way to a file change on the host between two calls of the machine:
// each call sees the tree as it is then, never a folder as it was at an earlier call.
TEST_F(PathTest, FoldersOnTheWayChangedOnTheHostAreSeenAtTheNextCall) {
  namespace fs = std::filesystem;
  // A folder outside drive D, for the step that links out of the drive.
  const std::string outside = dir + "/outside";
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* asked;
    unsigned long rc;
    bool exists;
    bool parent_exists;
    const char* found;  // the full name when it exists
    const char* text;   // what the file holds, read through the C runtime
  };
  // Renaming Outer leaves neither the file nor its folder; a new OUTER is found for "Outer"; a
  // file named Inner clears parent_exists; a link out is denied; a link to Moved is followed under
  // the name Outer.
  const Step steps[] = {
      {"made on the host", [&] { put_file(d("Outer/Inner/File.txt"), "first"); }, "D:\\Outer\\Inner\\File.txt",
       0, true, true, "D:\\Outer\\Inner\\File.txt", "first"},
      {"outer folder renamed", [&] { (fs::rename)(d("Outer"), d("Moved")); }, "D:\\Outer\\Inner\\File.txt", 0,
       false, false, nullptr, nullptr},
      {"found under its new name", [] {}, "D:\\MOVED\\Inner\\File.txt", 0, true, true,
       "D:\\Moved\\Inner\\File.txt", "first"},
      {"made again in other letters", [&] { put_file(d("OUTER/Inner/File.txt"), "second"); },
       "D:\\Outer\\Inner\\File.txt", 0, true, true, "D:\\OUTER\\Inner\\File.txt", "second"},
      {"inner folder replaced by a file",
       [&] {
         fs::remove_all(d("OUTER/Inner"));
         put_file(d("OUTER/Inner"), "plain");
       },
       "D:\\Outer\\Inner\\File.txt", 0, false, false, nullptr, nullptr},
      {"outer folder replaced by a link out of the drive",
       [&] {
         fs::remove_all(d("OUTER"));
         put_file(outside + "/Inner/File.txt", "outside");
         fs::create_directory_symlink(outside, d("Outer"));
       },
       "D:\\Outer\\Inner\\File.txt", ERROR_ACCESS_DENIED, false, false, nullptr, nullptr},
      {"the link pointed inside the drive",
       [&] {
         (fs::remove)(d("Outer"));
         fs::create_directory_symlink(d("Moved"), d("Outer"));
       },
       "D:\\Outer\\Inner\\File.txt", 0, true, true, "D:\\Outer\\Inner\\File.txt", "first"},
      {"inner folder removed", [&] { fs::remove_all(d("Moved/Inner")); }, "D:\\Outer\\Inner\\File.txt", 0, false,
       false, nullptr, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    os2::ResolvedPath r;
    ASSERT_EQ(os2::resolve_path(step.asked, r), step.rc);
    // fopen takes the OS/2 name here, so each step also checks what the C runtime sees.
    FILE* file = fopen(step.asked, "rb");
    // Zero-filled and read to at most 15 bytes, so the text stays terminated.
    char text[16] = {};
    if (file != nullptr) {
      EXPECT_GT(fread(text, 1, sizeof text - 1, file), 0u);
      fclose(file);
    }
    // A step whose text is nullptr expects fopen to fail.
    EXPECT_STREQ(file != nullptr ? text : nullptr, step.text);
    // After a refused resolution the ResolvedPath fields are not checked.
    if (step.rc != 0) continue;
    EXPECT_EQ(r.exists, step.exists);
    EXPECT_EQ(r.parent_exists, step.parent_exists);
    if (step.found) {
      EXPECT_EQ(r.os2, step.found);
    }
  }
}
