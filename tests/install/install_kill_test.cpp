// The installer killed at random moments of a large installation: CONFIG.SYS is always
// whole (as before or as edited), and every file the installer created on the drives is
// named in the install log (installed, or a backup of what it replaces).
#include <signal.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "install_fixture.h"

using namespace enginetest;

namespace {

// Files of the machine's drives, as OS/2 paths ("C:\X\Y").
std::set<std::string> drive_files(const fs::path& machine) {
  std::set<std::string> files;
  for (char letter : {'C', 'D'}) {
    fs::path root = machine / std::string(1, letter);
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string rel = fs::relative(entry.path(), root).string();
      for (char& ch : rel)
        if (ch == '/') ch = '\\';
      files.insert(std::string(1, letter) + ":\\" + rel);
    }
  }
  return files;
}

// The installer's own bookkeeping: the log, the CONFIG.SYS backup and the files written
// beside CONFIG.SYS and the Workplace Shell store before they replace them.
bool bookkeeping(const std::string& file) {
  for (const char* name : {"C:\\OS2\\INSTALL\\KPINST.LOG", "C:\\CONFIG.QVX", "C:\\CONFIG.$$$", "C:\\OS2\\WPSOBJ.TXT"})
    if (file == name) return true;
  return file.rfind("C:\\OS2\\WPSOBJ.TXT.", 0) == 0;
}

class InstallKill : public InstallRun {
 protected:
  void build_large() {
    std::vector<qvxpack::archive_entry> entries;
    for (int i = 0; i < 240; i++)
      entries.push_back(file_entry("USERDIR\\data\\" + std::to_string(i / 20) + "\\file" + std::to_string(i) + ".txt",
                                   sample_text(i, 24000), stamp_a));
    build(product_fields(), {package({file_entry("readme.txt", "read me", stamp_b)}, false), package(entries, true)});
  }
  std::map<std::string, std::string> settings() const {
    return {{"QVX_ENGINE_INSTALLER", installer.string()},
            {"QVX_ENGINE_USER_PATH", "D:\\PRODUCTS\\QVX"},
            {"QVX_ENGINE_SELECT", "0,1"},
            {"QVX_ENGINE_ACTIVATE", "0"}};
  }
};

TEST_F(InstallKill, KilledAtRandomMomentsLeavesWholeConfigSysAndEveryCreatedFileLogged) {
  provision();
  build_large();

  // One undisturbed run gives the edited CONFIG.SYS and the length of a run, from which
  // the kill moments are drawn.
  auto started = std::chrono::steady_clock::now();
  ChildResult full = run_child(box.machine, box.work, settings());
  auto duration = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(outcome(full), "progress=241 state=3 failure=0");
  const std::string config_edited = read_file(c("CONFIG.SYS"));
  ASSERT_NE(config_edited, config_before);

  std::mt19937 random(20240517);
  std::uniform_real_distribution<double> moment(0.02, 1.0);
  for (int round = 0; round < 4; round++) {
    // A fresh machine for every round.
    std::error_code ignored;
    fs::remove_all(box.machine, ignored);
    provision();
    std::set<std::string> before = drive_files(box.machine);

    double fraction = moment(random);
    SCOPED_TRACE("kill at " + std::to_string(fraction) + " of a run");
    pid_t child = start_child(box.machine, box.work, settings());
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(duration * fraction));
    ::kill(child, SIGKILL);
    wait_child(child, box.work);

    std::string config = read_file(c("CONFIG.SYS"));
    EXPECT_TRUE(config == config_before || config == config_edited) << config;

    // A file cut short is only ever its temporary (an unpacked file's or a backup
    // copy's), beside the logged file it was to be.
    std::set<std::string> logged;
    for (const std::string& line : log()) {
      if (line.rfind("<FileInst>,", 0) == 0) logged.insert(line.substr(11));
      if (line.rfind("<CFSaved>,", 0) == 0) logged.insert(line.substr(10, line.find(',', 10) - 10));
    }
    for (std::string file : drive_files(box.machine)) {
      for (const std::string temporary : {"~QVX", "~CPY"})
        if (file.size() > temporary.size() && file.compare(file.size() - temporary.size(), temporary.size(), temporary) == 0)
          file.resize(file.size() - temporary.size());
      if (!before.count(file) && !bookkeeping(file)) {
        EXPECT_TRUE(logged.count(file)) << file << " is not in the log";
      }
    }

    // The same installation again completes without a question and leaves every file
    // whole and no temporary behind.
    ChildResult again = run_child(box.machine, box.work, settings());
    EXPECT_EQ(outcome(again), "progress=241 state=3 failure=0");
    EXPECT_EQ(prompts(again), 0) << again.err;
    EXPECT_EQ(read_file(d("PRODUCTS/QVX/data/11/file239.txt")), sample_text(239, 24000));
    for (const std::string& file : drive_files(box.machine))
      EXPECT_EQ(file.find('~'), std::string::npos) << file << " is left behind";
  }
}

}  // namespace
