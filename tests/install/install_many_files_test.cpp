// Thousands of files into one directory: every one installed and logged, in a directory
// that already holds some of the names in other letters (those are deleted and made
// again under the archived name).
#include "install_fixture.h"

#include <algorithm>
#include <cstdio>

using namespace enginetest;

namespace {

std::string numbered(const char* format, int i) {
  char name[32];
  std::snprintf(name, sizeof name, format, i);
  return name;
}

TEST_F(InstallRun, ThousandsOfFilesInOneDirectoryAreAllInstalledAndLogged) {
  const int count = 3000;
  provision();
  // Old copies of every hundredth file, in upper case.
  for (int i = 0; i < count; i += 100) {
    fs::path old = d("PRODUCTS/QVX/" + numbered("FILE%04d.TXT", i));
    qvxtest::write_text(old, "old");
    fs::last_write_time(old, fs::last_write_time(old) - std::chrono::hours(24 * 365 * 5));
  }
  std::vector<qvxpack::archive_entry> entries;
  for (int i = 0; i < count; ++i)
    entries.push_back(file_entry("USERDIR\\" + numbered("file%04d.txt", i), "contents of " + std::to_string(i), stamp_a));
  build(qvxtest::sample_header_fields(2), {package({file_entry("readme.txt", "r", stamp_b)}, false),
                                           package(entries, false)});
  ChildResult r = run({{"QVX_ENGINE_ACTIVATE", "0"}});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(outcome(r), "progress=" + std::to_string(count + 1) + " state=3 failure=0");

  lines logged = log();
  int file_lines = int(std::count_if(logged.begin(), logged.end(), [](const std::string& line) {
    return line.rfind("<FileInst>,D:\\PRODUCTS\\QVX\\", 0) == 0;
  }));
  EXPECT_EQ(file_lines, count + 1);  // and the uninstaller's copy
  int on_disk = int(std::distance(fs::directory_iterator(d("PRODUCTS/QVX")), fs::directory_iterator()));
  EXPECT_EQ(on_disk, count + 1);
  for (int i = 0; i < count; i += 50) {
    fs::path file = d("PRODUCTS/QVX/" + numbered("file%04d.txt", i));
    EXPECT_EQ(read_file(file), "contents of " + std::to_string(i)) << file;
    EXPECT_FALSE(fs::exists(d("PRODUCTS/QVX/" + numbered("FILE%04d.TXT", i)))) << i;
  }
}

}  // namespace
