// End-to-end runs of the real installer: the demo product built once with qvxpack, a
// fresh machine per test (boot drive C with a small OS/2 tree, drive D with a few
// directories), a headless user script, and readers for the results.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/installer_run.h"

namespace e2e {

using namespace qvxtest;

// The demo installer, built once per test program into a temporary directory.
inline const fs::path& demo_installer() {
  static temp_dir dir;
  static const fs::path path = [] {
    fs::path out = dir.path() / "qvxsetup.exe";
    std::string command = std::string("'") + QVXPACK_PATH + "' build --no-progress --stub '" + QVXINST_PATH +
                          "' --out '" + out.string() + "' '" + QVX_SOURCE_DIR + "/demo/setup.qvx' > '" +
                          (dir.path() / "qvxpack.log").string() + "' 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << read_text(dir.path() / "qvxpack.log");
    return out;
  }();
  return path;
}

struct MachineSetup {
  std::string pci = "";      // a file of PCI functions; empty: no OEMHLP$ driver
  std::string modules = "";  // [modules] loaded
};

const char initial_config_sys[] =
    "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\n"
    "LIBPATH=.;C:\\OS2\\DLL;\r\n"
    "SET PATH=C:\\OS2;C:\\OS2\\SYSTEM;\r\n"
    "DEVICE=C:\\OS2\\BOOT\\TESTCFG.SYS\r\n";

class DemoMachine {
 public:
  explicit DemoMachine(const MachineSetup& setup = {}) {
    std::string ini = "[system]\nboot_drive = C\n[drives]\nC =\nD =\n[modules]\nloaded = " + setup.modules +
                      "\n[pci]\nsource = " + (setup.pci.empty() ? "none" : "pci.txt") + "\n";
    write_text(box_.machine / "machine.ini", ini);
    if (!setup.pci.empty()) write_text(box_.machine / "pci.txt", setup.pci);
    write_text(box_.drive('C') / "CONFIG.SYS", initial_config_sys);
    for (const char* dir : {"C/OS2/INSTALL", "C/OS2/DLL", "C/OS2/BOOT", "D/Apps/Utils", "D/Games"})
      fs::create_directories(box_.machine / dir);
  }

  // Runs the demo installer with the user script (one action a line).
  run_result run(const std::string& script) {
    fs::path file = box_.work / "user.script";
    write_text(file, script);
    result_ = box_.run(installer_, {{"OS2_PM_SCRIPT", file.string()}});
    return result_;
  }

  // Runs the demo installer with command-line arguments and no user script, and the
  // `extra` environment (OS2_FAULT_WRITE, for one).
  run_result run_with(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra = {}) {
    result_ = box_.run(installer_, extra, "", args);
    return result_;
  }

  // Later runs use `installer` (a damaged copy of the demo's, for one) instead.
  void use_installer(const fs::path& installer) { installer_ = installer; }

  // A file of a drive, by its path below the drive's root with '/' separators.
  fs::path host(char drive, const std::string& path) const { return box_.drive(drive) / path; }
  bool exists(char drive, const std::string& path) const { return fs::exists(host(drive, path)); }
  std::string text(char drive, const std::string& path) const { return read_text(host(drive, path)); }

  std::string install_log() const { return text('C', "OS2/INSTALL/KPINST.LOG"); }
  std::string config_sys() const { return text('C', "CONFIG.SYS"); }
  std::string wps_store() const { return text('C', "OS2/WPSOBJ.TXT"); }
  bool restart_requested() const { return fs::exists(box_.machine / "restart-requested"); }
  const fs::path& machine_dir() const { return box_.machine; }

  // The dialogs in the order shown ("[Dialog] <id> ..." lines of the transcript).
  std::vector<int> dialogs() const {
    std::vector<int> ids;
    std::istringstream lines(result_.err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("[Dialog] ", 0) == 0) ids.push_back(std::atoi(line.c_str() + 9));
    return ids;
  }

  // The texts of the message boxes shown, each "text|answer".
  std::vector<std::string> boxes() const {
    std::vector<std::string> texts;
    for (const std::string& box : result_.message_boxes()) texts.push_back(box.substr(box.find('|') + 1));
    return texts;
  }

  const run_result& result() const { return result_; }

 private:
  installer_sandbox box_;
  fs::path installer_ = demo_installer();
  run_result result_;
};

inline bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}
inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}
inline bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The notice, the welcome page and the accepted licence.
const char to_installation_type[] =
    "329 press 371\n"
    "330 press 371\n"
    "331 check 361\n"
    "331 press 371\n";

// The completion page with "Reboot later".
const char finish_later[] =
    "341 check 368\n"
    "341 press 371\n";

const char no_pci_display[] = "No PCI display device has been detected in your system.*";
const char unsupported_display[] = "Unsupported PCI display device detected.*";

}  // namespace e2e
