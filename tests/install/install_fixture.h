// Whole-installation test support: payloads from the archive writer, a fresh machine
// per test, and a child run of install_thread on it (engine_child.h).
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "common/installer_run.h"
#include "engine_child.h"
#include "engine_support.h"
#include "tools/qvxpack/ace_archive.h"

namespace enginetest {

using lines = std::vector<std::string>;


inline std::uint32_t dos_stamp(int year, int month, int day, int hour, int minute, int second) {
  std::uint32_t date = (std::uint32_t)(((year - 1980) << 9) | (month << 5) | day);
  std::uint32_t time = (std::uint32_t)((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

inline std::vector<unsigned char> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Text that compresses (method 1) but is not trivial.
inline std::string sample_text(int seed, size_t size) {
  std::string text;
  unsigned x = 2166136261u ^ (unsigned)seed;
  while (text.size() < size) {
    x = x * 16777619u + 7;
    text += "line " + std::to_string(x % 1000) + " of the product file " + std::to_string(seed) + "\r\n";
  }
  text.resize(size);
  return text;
}

inline qvxpack::archive_entry file_entry(const std::string& name, const std::string& data, std::uint32_t stamp,
                                  std::uint32_t attributes = qvxpack::attribute_archive) {
  return {name, bytes_of(data), stamp, attributes};
}

inline qvxpack::payload_package package(const std::vector<qvxpack::archive_entry>& entries, bool solid) {
  qvxpack::archive_options options;
  options.solid = solid;
  qvxpack::payload_package p;
  std::string error;
  EXPECT_TRUE(qvxpack::write_archive(entries, options, p.archive, error)) << error;
  p.file_count = (int)entries.size();
  return p;
}

inline const std::uint32_t stamp_a = dos_stamp(2024, 5, 17, 10, 20, 30);
inline const std::uint32_t stamp_b = dos_stamp(2023, 1, 2, 3, 4, 6);
inline const std::uint32_t stamp_c = dos_stamp(2025, 12, 31, 23, 59, 58);

inline const char* const setup_cmd =
    "/* Lumetra Quorvix setup */\r\n"
    "parse arg mode\r\n"
    "call lineout 'setup-ran.txt', 'mode=' || mode\r\n"
    "call lineout 'setup-ran.txt'\r\n"
    "say 'activating the driver'\r\n";

inline const std::string config_before =
    "LIBPATH=.;C:\\OS2\\DLL;\r\nSET QVX_HOME=C:\\OLD\r\nDEVICE=C:\\OS2\\BOOT\\qvx.sys\r\n";

// CONFIG.SYS after the test product's rules, with the user path D:\PRODUCTS\QVX.
inline const std::string config_edited =
    "LIBPATH=.;C:\\OS2\\DLL;D:\\PRODUCTS\\QVX\\DLL;\r\nSET QVX_HOME=D:\\PRODUCTS\\QVX\r\n"
    "DEVICE=C:\\OS2\\BOOT\\QVX.SYS\r\n";

// The header of the test product: WPS lists and CONFIG.SYS rules included.
inline std::vector<std::string> product_fields() {
  std::vector<std::string> fields = qvxtest::sample_header_fields(2);
  fields[4] = "Lumetra Quorvix,,<WP_DESKTOP>,<QVX_FOLDER>,OPEN=NO;";
  fields[5] = "Setup,%USERPATH%\\disk\\setup.cmd,,<QVX_FOLDER>,<QVX_SETUP>,";
  fields[6] = "Guide,%USERPATH%\\docs\\guide.txt,<QVX_FOLDER>,<QVX_GUIDE>";
  fields[7] = "Lumetra Web,WPUrl,<QVX_FOLDER>,<QVX_WEB>,URL=http://lumetra.invalid/;";
  fields[8] = "QVX_HOME,%USERPATH%,1";
  fields[9] = "LIBPATH,%USERPATH%\\DLL";
  fields[10] = "DEVICE=%BOOTDRIVE%:\\OS2\\BOOT\\QVX.SYS";
  return fields;
}

struct ProductFiles {
  std::string graphics = sample_text(1, 40000), readme = sample_text(2, 3000),
              dll = sample_text(3, 70000), guide = sample_text(4, 9000);
};

// Package 0 (not solid): files under the install drive root. Package 1 (solid): files
// under USERDIR, a directory entry and the setup command file.
inline std::vector<qvxpack::payload_package> product_packages(const ProductFiles& f, const std::string& setup = setup_cmd) {
  return {package({file_entry("QVXDATA\\MODES\\GRAPHICS.QVD", f.graphics, stamp_a),
                   file_entry("readme.txt", f.readme, stamp_b, qvxpack::attribute_read_only)},
                  false),
          package({file_entry("USERDIR\\disk\\setup.cmd", setup, stamp_b),
                   file_entry("USERDIR\\QVXPMI.DLL", f.dll, stamp_c),
                   {"USERDIR\\empty", {}, stamp_a, qvxpack::attribute_directory},
                   file_entry("USERDIR\\docs\\guide.txt", f.guide, stamp_a)},
                  true)};
}

// The driver's configuration directories, made with their parents after the packages
// whatever the outcome, and logged for the removal and the uninstaller.
inline const lines configuration_dirs = {
    "<NewDir>,C:\\OS2\\DRIVERS", "<NewDir>,C:\\OS2\\DRIVERS\\VORTANE", "<NewDir>,C:\\OS2\\DRIVERS\\VORTANE\\CONFIG",
    "<NewDir>,C:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\MODES", "<NewDir>,C:\\OS2\\DRIVERS\\VORTANE\\CONFIG\\OPTIONS"};

// A section that stopped in its packages: its head and `records`, then what every run
// does after the packages (configuration directories, the first CONFIG.SYS backup) and
// its end, without the completion step. <FileSum> lines are left out.
inline lines stopped_section(const lines& records, size_t id = 0) {
  lines section = {"[Lumetra Quorvix]", "<Version>,7.0", "<Start>", "<Section>," + std::to_string(id)};
  section.insert(section.end(), records.begin(), records.end());
  section.insert(section.end(), configuration_dirs.begin(), configuration_dirs.end());
  section.insert(section.end(), {"<FileInst>,C:\\CONFIG.QVX", "<End>"});
  return section;
}

// The program image in front of the payload: what the uninstaller's copy holds.
inline const std::string stand_in_image = "stand-in program image";

class InstallRun : public ::testing::Test {
 protected:
  qvxtest::installer_sandbox box;
  fs::path installer;

  void provision(const std::string& free_space = "", const std::string& extra = "") {
    qvxtest::write_machine_ini(box.machine, 'C', free_space, extra);
    fs::create_directories(box.drive('C') / "OS2" / "INSTALL");
    qvxtest::write_text(box.drive('C') / "CONFIG.SYS", config_before);
  }
  void build(const std::vector<std::string>& fields, const std::vector<qvxpack::payload_package>& packages) {
    // The child reads only the payload: a stand-in program image carries it.
    fs::path stub = box.work / "stub";
    qvxtest::write_text(stub, stand_in_image);
    installer = box.work / "installer";
    std::string error;
    ASSERT_TRUE(qvxpack::write_installer(stub.string(), fields, packages, installer.string(), error)) << error;
  }
  ChildResult run(std::map<std::string, std::string> settings = {}) {
    settings.emplace("QVX_ENGINE_INSTALLER", installer.string());
    settings.emplace("QVX_ENGINE_USER_PATH", "D:\\PRODUCTS\\QVX");
    settings.emplace("QVX_ENGINE_SELECT", "0,1");
    settings.emplace("QVX_ENGINE_ACTIVATE", "1");
    return run_child(box.machine, box.work, settings);
  }
  fs::path c(const std::string& rel) const { return box.drive('C') / rel; }
  fs::path d(const std::string& rel) const { return box.drive('D') / rel; }
  lines log() const { return crlf_lines(read_file(c("OS2/INSTALL/KPINST.LOG"))); }
};

// "<FileSum>,SIZE,CRC,PATH" of a file holding `data` (zlib's CRC-32, computed bit by bit).
inline std::string file_sum_record(const std::string& data, const std::string& path) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  char sum[16];
  std::snprintf(sum, sizeof sum, "%08X", ~crc);
  return "<FileSum>," + std::to_string(data.size()) + "," + sum + "," + path;
}

// The log without the records of the given tags ("<FileSum>"), for tests about others.
inline lines without_tags(const lines& log, std::initializer_list<const char*> tags) {
  lines kept;
  for (const std::string& line : log) {
    bool drop = false;
    for (const char* tag : tags) drop = drop || line.rfind(std::string(tag) + ",", 0) == 0;
    if (!drop) kept.push_back(line);
  }
  return kept;
}

// A file or directory of the machine as the removal must give it back.
struct Entry {
  std::string contents;
  time_t modified;
  unsigned mode;
  bool operator==(const Entry&) const = default;
};

// Every file and directory of drives C and D but the log and the CONFIG.SYS backup.
inline std::map<std::string, Entry> machine_tree(const fs::path& machine) {
  std::map<std::string, Entry> tree;
  for (char letter : {'C', 'D'}) {
    fs::path root = machine / std::string(1, letter);
    if (!fs::exists(root)) continue;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      std::string rel = std::string(1, letter) + "/" + fs::relative(item.path(), root).string();
      if (rel == "C/OS2/INSTALL/KPINST.LOG" || rel == "C/CONFIG.QVX") continue;
      struct stat st;
      ::stat(item.path().c_str(), &st);
      bool file = item.is_regular_file();
      tree[rel] = {file ? read_file(item.path()) : "", file ? st.st_mtime : 0, (unsigned)(st.st_mode & 0777)};
    }
  }
  return tree;
}

inline std::string outcome(const ChildResult& r) {
  std::smatch m;
  std::regex pattern("progress=\\d+ state=\\d+ failure=\\d+");
  return std::regex_search(r.out, m, pattern) ? m.str() : "no outcome: " + r.out + r.err;
}

// The "[MessageBox] caption|text|answer" lines of the child's transcript.
inline std::vector<std::string> message_boxes(const ChildResult& r) {
  qvxtest::run_result as_run;
  as_run.err = r.err;
  return as_run.message_boxes();
}

inline int times_shown(const ChildResult& r, const std::string& text) {
  int n = 0;
  for (const std::string& box : message_boxes(r))
    if (box.find(text) != std::string::npos) n++;
  return n;
}

// How many times the overwrite prompt was shown.
inline int prompts(const ChildResult& r) {
  int n = 0;
  for (size_t at = r.err.find("[Dialog] 269"); at != std::string::npos; at = r.err.find("[Dialog] 269", at + 1)) n++;
  return n;
}

}  // namespace enginetest
