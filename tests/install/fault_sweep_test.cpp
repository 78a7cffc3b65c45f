// A full disk at every space-taking operation of a small installation in turn, in the
// manner of SQLite's I/O-error tests: the unpacking, the backups, the install log, the
// desktop objects' store and CONFIG.SYS each meet the fault once. Every failed run shows
// one error, fails the installation, leaves CONFIG.SYS old or new and whole and a log
// that agrees with the machine; with Yes to the removal question it gives the machine
// back as it was, CONFIG.SYS and the desktop objects included.
#include <algorithm>

#include "install_fixture.h"

using namespace enginetest;

namespace {

const char removal_question[] = "Do you wish to delete the files that were already copied?";

// The message boxes of a run but the removal question.
std::vector<std::string> errors_shown(const ChildResult& r) {
  std::vector<std::string> errors;
  for (const std::string& box : message_boxes(r))
    if (box.find(removal_question) == std::string::npos) errors.push_back(box);
  return errors;
}

// The paths in which two trees differ, for the failure message.
std::string difference(const std::map<std::string, Entry>& a, const std::map<std::string, Entry>& b) {
  std::string paths;
  for (const auto& [path, entry] : a)
    if (!b.count(path) || !(b.at(path) == entry)) paths += " " + path;
  for (const auto& [path, entry] : b)
    if (!a.count(path)) paths += " +" + path;
  return paths;
}

class FaultSweep : public InstallRun {
 protected:
  // A fresh machine with an older readme that the installation replaces.
  void fresh_machine() {
    std::error_code ignored;
    fs::remove_all(box.machine, ignored);
    provision();
    qvxtest::write_text(c("readme.txt"), "the readme of before");
    struct timespec old_times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, c("readme.txt").c_str(), old_times, 0), 0);
  }
  ChildResult run_failing_at(int n, const char* removal_answer) {
    return run({{"QVX_ENGINE_SELECT", "0,1"}, {"QVX_ENGINE_ACTIVATE", "0"}, {"QVX_ENGINE_REMOVE", removal_answer},
                {"OS2_FAULT_WRITE", std::to_string(n)}});
  }
  // Every file the log names as completed is there with its size.
  void expect_log_agrees_with_machine() {
    for (const std::string& line : log()) {
      if (line.rfind("<FileSum>,", 0) != 0) continue;
      size_t size_end = line.find(',', 10), crc_end = line.find(',', size_end + 1);
      std::string path = line.substr(crc_end + 1);
      std::replace(path.begin(), path.end(), '\\', '/');
      fs::path file = box.drive(path[0]) / path.substr(3);
      EXPECT_EQ(std::to_string(fs::exists(file) ? fs::file_size(file) : 0), line.substr(10, size_end - 10)) << line;
    }
  }
};

TEST_F(FaultSweep, FullDiskAtEveryWriteIsOneMessageAndTheRemovalGivesTheMachineBack) {
  std::vector<std::string> fields = product_fields();
  build(fields, {package({file_entry("readme.txt", "read me", stamp_b)}, false),
                 package({file_entry("USERDIR\\disk\\setup.cmd", setup_cmd, stamp_b),
                          file_entry("USERDIR\\docs\\guide.txt", "the guide", stamp_a)},
                         true)});
  int completed_at = 0;
  for (int n = 1; n < 300 && completed_at == 0; n++) {
    SCOPED_TRACE("fault at operation " + std::to_string(n));
    fresh_machine();
    std::map<std::string, Entry> before = machine_tree(box.machine);
    ChildResult kept = run_failing_at(n, "no");
    if (outcome(kept).find("state=3") != std::string::npos) {
      completed_at = n;
      EXPECT_TRUE(errors_shown(kept).empty()) << kept.err;
      break;
    }
    EXPECT_EQ(errors_shown(kept).size(), 1u) << kept.err;
    if (kept.exit_code == 1) {  // the log could not be opened: nothing began
      EXPECT_TRUE(machine_tree(box.machine) == before) << difference(before, machine_tree(box.machine)) << kept.err;
      continue;
    }
    EXPECT_EQ(outcome(kept), outcome(kept).substr(0, outcome(kept).find("state=")) + "state=2 failure=3") << kept.err;
    // CONFIG.SYS is the old or the new one, whole; replaced exactly when the log says so
    // (or when the record that says so was the write that failed).
    std::string config = read_file(c("CONFIG.SYS"));
    EXPECT_TRUE(config == config_before || config == config_edited) << config;
    lines section = log();
    if (std::count(section.begin(), section.end(), "<CFDone>,C:\\CONFIG.SYS") == 1) {
      EXPECT_EQ(config, config_edited);
    }
    expect_log_agrees_with_machine();

    fresh_machine();
    before = machine_tree(box.machine);
    ChildResult removed = run_failing_at(n, "yes");
    EXPECT_EQ(errors_shown(removed).size(), 1u) << removed.err;
    std::map<std::string, Entry> after = machine_tree(box.machine);
    EXPECT_EQ(times_shown(removed, removal_question), 1) << removed.err;
    EXPECT_TRUE(after == before) << "differs in" << difference(before, after) << "\n" << removed.err;
  }
  EXPECT_GT(completed_at, 0) << "no run got through";
}

}  // namespace
