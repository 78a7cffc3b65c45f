// A machine for uninstaller runs: the state of before an installation, the changes an
// installation made with the install log that records them, a run of the real stub
// with /U, and a snapshot of every file and directory to compare with what was before.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/installer_run.h"

namespace uninstalltest {

using namespace qvxtest;

// CRC-32 as zlib counts it, bit by bit: an independent check of the product's sums.
inline uint32_t zlib_crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Every file and directory of the drives, but the install log: path -> contents, mode
// and modification time of a file, or "directory". The Workplace Shell's store is
// compared by its contents alone: the shell rewrites it whenever an object goes. What
// the platform keeps beside the drives (sessions, queues) is not the machine's.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot machine_snapshot(const fs::path& machine) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(machine)) {
    std::string relative = fs::relative(entry.path(), machine).string();
    bool on_a_drive = relative.size() >= 2 && relative[1] == '/';
    if (!on_a_drive || relative == "C/OS2/INSTALL/KPINST.LOG") continue;
    if (entry.is_directory()) {
      files[relative] = "directory";
      continue;
    }
    struct stat st;
    stat(entry.path().c_str(), &st);
    files[relative] = read_text(entry.path()) + "|mode " + std::to_string(st.st_mode & 0777);
    if (relative != "C/OS2/WPSOBJ.TXT") files[relative] += "|time " + std::to_string(st.st_mtim.tv_sec);
  }
  return files;
}

class UninstallMachine {
 public:
  explicit UninstallMachine(const std::string& extra_ini = "") {
    write_machine_ini(box_.machine, 'C', "", extra_ini);
    fs::create_directories(box_.drive('C') / "OS2/INSTALL/QVXSAVE");
  }

  const fs::path& machine() const { return box_.machine; }
  // A host path of drive C by its path below the root with '/' separators.
  fs::path c(const std::string& path) const { return box_.drive('C') / path; }
  void put(const std::string& path, const std::string& text) { write_text(c(path), text); }
  std::string text(const std::string& path) const { return read_text(c(path)); }
  bool exists(const std::string& path) const { return fs::exists(c(path)); }

  // Starts an installation section; returns its ID (the offset of its "[" line).
  long begin_installation(const std::string& version = "7.0") {
    long id = long(log_.size());
    record("[Lumetra Quorvix]");
    record("<Version>," + version);
    record("<Start>");
    record("<Section>," + std::to_string(id));
    return id;
  }
  void record(const std::string& line) { log_ += line + "\r\n"; }
  // A file the installation completed: <FileInst>, the file, <FileSum>.
  void installed_file(const std::string& os2_path, const std::string& host_path, const std::string& contents) {
    record("<FileInst>," + os2_path);
    put(host_path, contents);
    record("<FileSum>," + std::to_string(contents.size()) + "," + hex(zlib_crc32(contents)) + "," + os2_path);
  }
  void write_log() { write_text(c("OS2/INSTALL/KPINST.LOG"), log_); }
  std::string log() const { return text("OS2/INSTALL/KPINST.LOG"); }
  const std::string& written_log() const { return log_; }
  // After a real installation: the log as the machine holds it counts as written.
  void load_log() { log_ = log(); }

  // Runs `program` (an installer, the stub, its copy on the machine) with `args` and a
  // headless user script (none when empty).
  run_result run(const fs::path& program, const std::vector<std::string>& args, const std::string& script = "") {
    std::map<std::string, std::string> extra;
    if (!script.empty()) extra = box_.script(script);
    return box_.run(program, extra, "", args);
  }
  // The stub as the uninstaller, silent by default.
  run_result uninstall(const std::vector<std::string>& args = {"/U", "/S"}, const std::string& script = "") {
    return run(QVXINST_PATH, args, script);
  }

  Snapshot snapshot() const { return machine_snapshot(box_.machine); }

  static std::string hex(uint32_t value) {
    char text[9];
    snprintf(text, sizeof text, "%08X", value);
    return text;
  }

 private:
  installer_sandbox box_;
  std::string log_;
};

// The lines of standard output that begin with "Kept: ".
inline std::vector<std::string> kept_lines(const run_result& r) {
  std::vector<std::string> kept;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Kept: ", 0) == 0) kept.push_back(line.substr(6));
  return kept;
}

}  // namespace uninstalltest
