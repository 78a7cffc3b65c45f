// A full disk at each write of the installation's last steps (the install log, the
// desktop objects' store, the CONFIG.SYS backups, the new CONFIG.SYS): every failure is one message that names the
// file and the full drive, the installation ends as failed, CONFIG.SYS is the old or
// the new file and whole, and the log holds only whole records.
#include <algorithm>
#include <set>

#include "install_fixture.h"

using namespace enginetest;

namespace {

// What the failure messages name, by the write that failed.
const char* const failure_subjects[] = {"The install log \"C:\\OS2\\INSTALL\\KPINST.LOG\"", "The backup \"",
                                        "The new \"C:\\CONFIG.$$$\"", "\"C:\\CONFIG.SYS\" could not be replaced",
                                        "The Workplace Shell object \"Uninstall Lumetra Quorvix\" <QVX_UNINSTALL>"};

TEST_F(InstallRun, FullDiskAtEachLateWriteIsOneMessageAndAFailedInstallation) {
  ProductFiles f;
  std::vector<std::string> fields = product_fields();
  fields[4] = fields[5] = fields[6] = fields[7] = "";  // no desktop objects
  build(fields, {package({file_entry("readme.txt", "read me", stamp_b)}, false), product_packages(f)[1]});
  std::set<std::string> subjects_met;
  int completed_at = 0;
  for (int n = 1; n < 200 && completed_at == 0; n++) {
    std::error_code ignored;
    fs::remove_all(box.machine, ignored);
    provision();
    ChildResult r = run({{"QVX_ENGINE_SELECT", "0"}, {"QVX_ENGINE_ACTIVATE", "0"},
                         {"OS2_FAULT_WRITE", std::to_string(n)}});
    SCOPED_TRACE("fault at operation " + std::to_string(n) + ": " + r.err);
    // A configuration directory that cannot be made is passed over (the run completes
    // without it); the sweep goes on to the writes after it.
    bool directories_made = fs::is_directory(c("OS2/DRIVERS/VORTANE/CONFIG/MODES")) &&
                            fs::is_directory(c("OS2/DRIVERS/VORTANE/CONFIG/OPTIONS"));
    if (outcome(r) == "progress=1 state=3 failure=0" && directories_made) {
      completed_at = n;
      EXPECT_EQ(read_file(c("CONFIG.SYS")), config_edited);
      break;
    }
    // Faults at the unpacking's writes are told by the file output; here the late ones.
    std::string subject;
    int errors = 0;
    for (const std::string& box : message_boxes(r)) {
      for (const char* candidate : failure_subjects) {
        if (box.find(candidate) == std::string::npos) continue;
        errors++;
        subject = candidate;
        EXPECT_NE(box.find("drive C: is full"), std::string::npos) << box;
      }
    }
    if (errors == 0) continue;
    subjects_met.insert(subject);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(times_shown(r, "Installer may be corrupt"), 0);
    EXPECT_EQ(outcome(r).substr(outcome(r).find("state=")), "state=2 failure=3");

    std::string config = read_file(c("CONFIG.SYS"));
    EXPECT_TRUE(config == config_before || config == config_edited) << config;
    EXPECT_FALSE(fs::exists(c("CONFIG.$$$")));
    std::string log_bytes = read_file(c("OS2/INSTALL/KPINST.LOG"));
    EXPECT_TRUE(log_bytes.empty() || log_bytes.compare(log_bytes.size() - 2, 2, "\r\n") == 0)
        << "a record was cut: " << log_bytes;
    // The log tells what happened: <CFDone> only for a replaced CONFIG.SYS, which
    // misses it only when that record was the write that failed; a replaced
    // CONFIG.SYS always has its backup.
    lines section = log();
    bool done = std::count(section.begin(), section.end(), "<CFDone>,C:\\CONFIG.SYS") == 1;
    bool edited = config == config_edited;
    EXPECT_TRUE(!done || edited);
    EXPECT_TRUE(!edited || done || subject == failure_subjects[0]);
    EXPECT_TRUE(!edited || read_file(c("OS2/INSTALL/QVXSAVE/CONFIG.000")) == config_before);
  }
  EXPECT_GT(completed_at, 0) << "no run got through";
  EXPECT_EQ(subjects_met.size(), std::size(failure_subjects));
}

}  // namespace
