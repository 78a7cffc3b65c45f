// DosFindFirst, DosFindNext, DosFindClose.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "machine_fixture.h"
#include "platform/os2.h"

namespace {

// All names a search returns, one entry per call, in order.
std::vector<std::string> find_all(const char* file_pattern, ULONG attributes, APIRET* first_rc = nullptr) {
  // Names are kept in the order the calls return them, duplicates included, so callers that only
  // care about membership compare through as_set.
  std::vector<std::string> names;
  FILEFINDBUF3 buf;
  // HDIR_CREATE asks DosFindFirst for a new handle, which the loop below then passes to
  // DosFindNext and DosFindClose.
  HDIR dir = HDIR_CREATE;
  // One entry is asked for per call, so buf, a single FILEFINDBUF3, holds exactly the entry just
  // returned.
  ULONG count = 1;
  APIRET rc = DosFindFirst(file_pattern, &dir, attributes, &buf, sizeof buf, &count, FIL_STANDARD);
  // The first call's code is handed back before the early return, so a caller can tell an empty
  // match (ERROR_NO_MORE_FILES) from other failures; a failed first call leaves no handle to
  // close.
  if (first_rc) *first_rc = rc;
  if (rc != NO_ERROR) return names;
  do {
    EXPECT_EQ(count, 1u);
    // cchName must equal the length of the terminated achName for every returned entry.
    EXPECT_EQ(buf.cchName, std::strlen(buf.achName));
    names.push_back(buf.achName);
    // count is in and out: the previous call overwrote it, so it is set back to 1 before each
    // DosFindNext.
    count = 1;
  } while (DosFindNext(dir, &buf, sizeof buf, &count) == NO_ERROR);
  // The loop ends on the failing DosFindNext, which must report that zero entries were returned.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DosFindClose(dir), 0u);
  return names;
}

// Order-free comparison; duplicates collapse, so tests that count entries look at the vector or
// the set's size on purpose.
std::set<std::string> as_set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// Together with FILE_DIRECTORY, the must-have bit limits results to directories: the tests using
// it expect no plain files at all.
const ULONG directories_only = MUST_HAVE_DIRECTORY | FILE_DIRECTORY;

}  // namespace

class FindTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    standard_machine();
    // Builds C:\OS2 with two subdirectories and a QVX folder at the root; c() maps a name into
    // drive C's host folder.
    for (const char* sub : {"OS2/MDOS", "OS2/DLL", "QVX"}) std::filesystem::create_directories(c(sub));
    put_file(c("CONFIG.SYS"), "x");
    // Mixed letter case and one name without an extension, used by the wildcard cases.
    put_file(c("OS2/readme.txt"), "x");
    put_file(c("OS2/Setup.CMD"), "x");
    put_file(c("OS2/NOEXT"), "x");
  }
};

TEST_F(FindTest, DirectoriesOnlyWithDotEntriesBelowTheRoot) {
  std::vector<std::string> sub = find_all("C:\\OS2\\*", directories_only);
  // Guards the two index reads below.
  ASSERT_GE(sub.size(), 2u);
  // "." and ".." must come first and in this order; the order of the rest is not checked.
  EXPECT_EQ(sub[0], ".");
  EXPECT_EQ(sub[1], "..");
  EXPECT_EQ(as_set(sub), (std::set<std::string>{".", "..", "MDOS", "DLL"}));
  // At a drive's root there is neither "." nor "..".
  EXPECT_EQ(as_set(find_all("C:\\*", directories_only)), (std::set<std::string>{"OS2", "QVX"}));
}

TEST_F(FindTest, NormalSearchFindsFilesNotDirectories) {
  // FILE_NORMAL alone leaves out MDOS, DLL and both dot entries; adding FILE_DIRECTORY brings them
  // back.
  EXPECT_EQ(as_set(find_all("C:\\OS2\\*", FILE_NORMAL)), (std::set<std::string>{"readme.txt", "Setup.CMD", "NOEXT"}));
  EXPECT_EQ(as_set(find_all("C:\\OS2\\*", FILE_NORMAL | FILE_DIRECTORY)),
            (std::set<std::string>{".", "..", "MDOS", "DLL", "readme.txt", "Setup.CMD", "NOEXT"}));
}

TEST_F(FindTest, WildcardsMatchWithoutRegardToCase) {
  struct {
    const char* file_pattern;
    std::set<std::string> names;
  } cases[] = {
      {"C:\\OS2\\*.TXT", {"readme.txt"}},
      {"c:\\os2\\s*.c?d", {"Setup.CMD"}},
      {"C:\\OS2\\*.*", {"readme.txt", "Setup.CMD", "NOEXT"}},
      {"C:\\OS2\\??EXT", {"NOEXT"}},
      {"C:\\OS2\\?EXT", {}},
      {"C:\\OS2\\readme.txt", {"readme.txt"}},
      {"C:\\OS2\\README.TXT", {"readme.txt"}},
  };
  // An empty expected set means DosFindFirst itself must fail with ERROR_NO_MORE_FILES; "?EXT"
  // finds nothing because "?" stands for one character and NOEXT has two before EXT.
  for (const auto& t : cases) {
    APIRET rc;
    EXPECT_EQ(as_set(find_all(t.file_pattern, FILE_NORMAL, &rc)), t.names) << t.file_pattern;
    EXPECT_EQ(rc, t.names.empty() ? static_cast<APIRET>(ERROR_NO_MORE_FILES) : 0u) << t.file_pattern;
  }
}

TEST_F(FindTest, MustHaveBitsAndReadOnlyFiles) {
  put_file(c("QVX/RO.DAT"), "x");
  put_file(c("QVX/RW.DAT"), "x");
  // Taking away the owner's write bit is what the search reports as FILE_READONLY.
  std::filesystem::permissions(c("QVX/RO.DAT"), std::filesystem::perms::owner_read);
  EXPECT_EQ(as_set(find_all("C:\\QVX\\*", FILE_NORMAL)), (std::set<std::string>{"RO.DAT", "RW.DAT"}));
  // The must-have read-only bit drops RW.DAT, while FILE_NORMAL alone still returns both files.
  EXPECT_EQ(as_set(find_all("C:\\QVX\\*", MUST_HAVE_READONLY | FILE_READONLY)), (std::set<std::string>{"RO.DAT"}));
  FILEFINDBUF3 buf;
  HDIR dir = HDIR_CREATE;
  ULONG count = 1;
  ASSERT_EQ(DosFindFirst("C:\\QVX\\RO.DAT", &dir, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD), 0u);
  EXPECT_EQ(buf.attrFile, static_cast<ULONG>(FILE_READONLY));
  // One byte, the "x" put_file wrote.
  EXPECT_EQ(buf.cbFile, 1u);
  // A lone entry is the last one, so its offset to a next entry is 0.
  EXPECT_EQ(buf.oNextEntryOffset, 0u);
  DosFindClose(dir);
}

TEST_F(FindTest, SeveralEntriesPerCallAreChained) {
  // 4096 bytes is room for all seven entries of C:\OS2 in one call.
  std::vector<char> buffer(4096);
  HDIR dir = HDIR_CREATE;
  ULONG count = 10;
  ASSERT_EQ(DosFindFirst("C:\\OS2\\*", &dir, FILE_NORMAL | FILE_DIRECTORY, buffer.data(), buffer.size(), &count,
                         FIL_STANDARD), 0u);
  // Seven: ".", "..", MDOS, DLL and the three files, fewer than the 10 asked for.
  EXPECT_EQ(count, 7u);
  std::set<std::string> names;
  const char* p = buffer.data();
  // Entries are chained: each oNextEntryOffset is the byte distance to the next one, and only the
  // last one's is 0.
  for (ULONG i = 0; i < count; ++i) {
    const FILEFINDBUF3* e = reinterpret_cast<const FILEFINDBUF3*>(p);
    names.insert(e->achName);
    EXPECT_EQ(e->oNextEntryOffset == 0, i + 1 == count);
    p += e->oNextEntryOffset;
  }
  // Seven distinct names, so no entry came back twice.
  EXPECT_EQ(names.size(), 7u);
  count = 10;
  // The first call already returned everything.
  EXPECT_EQ(DosFindNext(dir, buffer.data(), buffer.size(), &count), static_cast<APIRET>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DosFindClose(dir), 0u);
}

TEST_F(FindTest, FailuresAndHandles) {
  FILEFINDBUF3 buf;
  ULONG count = 1;
  HDIR dir = HDIR_CREATE;
  // The lambda resets count and reuses dir, so the checks below can see that a failed call leaves
  // dir untouched.
  auto first = [&](const char* file_pattern, ULONG size, ULONG level) {
    count = 1;
    return DosFindFirst(file_pattern, &dir, FILE_NORMAL, &buf, size, &count, level);
  };
  EXPECT_EQ(first("C:\\NONE\\*", sizeof buf, FIL_STANDARD), static_cast<APIRET>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(dir, HDIR_CREATE);  // no handle for a failed search
  EXPECT_EQ(first("Q:\\*", sizeof buf, FIL_STANDARD), static_cast<APIRET>(ERROR_INVALID_DRIVE));
  EXPECT_EQ(first("C:\\*", sizeof buf, 2), static_cast<APIRET>(ERROR_INVALID_LEVEL));
  // 10 bytes is less than one FILEFINDBUF3.
  EXPECT_EQ(first("C:\\*", 10, FIL_STANDARD), static_cast<APIRET>(ERROR_BUFFER_OVERFLOW));
  // Asking for zero entries is refused as a parameter error.
  count = 0;
  EXPECT_EQ(DosFindFirst("C:\\*", &dir, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD),
            static_cast<APIRET>(ERROR_INVALID_PARAMETER));
  count = 1;
  // 12345 was never handed out as a search handle.
  EXPECT_EQ(DosFindNext(12345, &buf, sizeof buf, &count), static_cast<APIRET>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(DosFindClose(12345), static_cast<APIRET>(ERROR_INVALID_HANDLE));
  HDIR system = HDIR_SYSTEM;
  count = 1;
  ASSERT_EQ(DosFindFirst("C:\\CONFIG.SYS", &system, FILE_NORMAL, &buf, sizeof buf, &count, FIL_STANDARD), 0u);
  // With HDIR_SYSTEM the handle value stays HDIR_SYSTEM; after one close it is no longer open, so
  // the second close fails.
  EXPECT_EQ(system, static_cast<HDIR>(HDIR_SYSTEM));
  EXPECT_EQ(DosFindClose(HDIR_SYSTEM), 0u);
  EXPECT_EQ(DosFindClose(HDIR_SYSTEM), static_cast<APIRET>(ERROR_INVALID_HANDLE));
}

TEST_F(FindTest, LinksOutOfTheDriveAndUnreachableNamesAreNotListed) {
  // A link out of the drive to /etc, a link to C:\OS2 inside it, and a name with ':' that cannot
  // be written as an OS/2 name.
  std::filesystem::create_symlink("/etc", c("QVX/OUT"));
  std::filesystem::create_symlink(c("OS2"), c("QVX/IN"));
  put_file(c("QVX/bad:name"), "x");
  EXPECT_EQ(as_set(find_all("C:\\QVX\\*", directories_only)), (std::set<std::string>{".", "..", "IN"}));
  // The only plain file there is "bad:name", and it is not listed.
  EXPECT_EQ(as_set(find_all("C:\\QVX\\*", FILE_NORMAL)), (std::set<std::string>{}));
  // An exact lowercase name finds the link under its stored letters; comparing vectors also checks
  // there is exactly one entry.
  EXPECT_EQ(find_all("C:\\QVX\\in", directories_only), (std::vector<std::string>{"IN"}));
}
