// The removal after a failed or aborted run puts the machine back as it was: replaced
// files come back byte for byte with their time stamps and attributes, created files
// and directories go, nothing else is touched. Entry names that could forge log records
// or name the installer's own files are refused before anything is written.
#include <sys/stat.h>

#include "install_fixture.h"

using namespace enginetest;

namespace {

TEST_F(InstallRun, RemovalRestoresReplacedFilesAndDeletesWhatTheRunCreated) {
  provision();
  qvxtest::write_text(c("QVX/KEEP.DAT"), "the user's own version");
  fs::permissions(c("QVX/KEEP.DAT"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct timespec old_times[2] = {{1500000000, 0}, {1500000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, c("QVX/KEEP.DAT").c_str(), old_times, 0), 0);
  build(product_fields(),
        {package({file_entry("QVX\\KEEP.DAT", sample_text(31, 5000), stamp_a),
                  file_entry("QVX\\NEW\\SUB\\FRESH.DAT", sample_text(32, 7000), stamp_a)},
                 false),
         package({file_entry("USERDIR\\LATER.DAT", "later", stamp_a)}, false)});
  std::map<std::string, Entry> before = machine_tree(box.machine);

  ChildResult r = run({{"QVX_ENGINE_SELECT", "0,1"}, {"QVX_ENGINE_ABORT_AT", "2"}, {"QVX_ENGINE_REMOVE", "yes"}});
  EXPECT_EQ(outcome(r), "progress=5 state=2 failure=0") << r.err;  // 2 files, then 3 removals (CONFIG.QVX too)
  lines logged = log();
  EXPECT_NE(std::find(logged.begin(), logged.end(),
                      "<FileSaved>,C:\\OS2\\INSTALL\\QVXSAVE\\00000001.BAK,C:\\QVX\\KEEP.DAT"),
            logged.end());
  EXPECT_EQ(machine_tree(box.machine), before);
}

TEST_F(InstallRun, NamesThatForgeRecordsOrNameTheInstallersOwnFilesAreRefused) {
  const char* const refused[] = {"x\r\n<FileInst>,C:\\CONFIG.SYS", "C:\\OS2\\INSTALL\\KPINST.LOG", "C:\\config.sys",
                                 "\\CONFIG.QVX", "C:\\OS2\\INSTALL\\QVXSAVE\\00000001.BAK", "C:\\OS2\\WPSOBJ.TXT"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    std::error_code ignored;
    fs::remove_all(box.machine, ignored);
    provision();
    build(product_fields(), {package({file_entry("A.DAT", "a", stamp_a), file_entry(name, "forged", stamp_a)}, false),
                             package({file_entry("USERDIR\\B.DAT", "b", stamp_a)}, false)});
    std::string log_before = "[Old]\r\n<Version>,1\r\n<Start>\r\n<End>\r\n";
    qvxtest::write_text(c("OS2/INSTALL/KPINST.LOG"), log_before);
    std::map<std::string, Entry> before = machine_tree(box.machine);

    ChildResult r = run({{"QVX_ENGINE_SELECT", "0"}, {"QVX_ENGINE_REMOVE", "yes"}});
    EXPECT_EQ(outcome(r), "progress=4 state=2 failure=1") << r.err;  // 2 files, then the removals of A.DAT and CONFIG.QVX
    EXPECT_EQ(message_boxes(r).size(), 3u) << r.err;  // the refusal, "Error unpacking files", the removal question
    EXPECT_EQ(read_file(c("CONFIG.SYS")), config_before);
    std::string text = read_file(c("OS2/INSTALL/KPINST.LOG"));
    EXPECT_EQ(text.substr(0, log_before.size()), log_before);
    EXPECT_EQ(text.find("CONFIG.SYS"), std::string::npos);
    EXPECT_EQ(machine_tree(box.machine), before);
  }
}

}  // namespace
