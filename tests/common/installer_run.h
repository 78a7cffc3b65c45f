// Integration test helpers: a fresh emulated machine in a temporary directory, an
// installer built from the real stub plus a payload, and a run of it as a subprocess
// with its exit code, standard output and standard error (where the headless PM writes
// "[MessageBox] <caption>|<text>|<answer>" lines).
//
// Header-only so that every test area can include it as "common/installer_run.h". Names
// that platform/crt.h maps with macros (open, remove) are written in parentheses, so the
// header works after it too; still, include it before the product headers.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/qvxpack/payload_writer.h"

extern char** environ;

namespace qvxtest {

namespace fs = std::filesystem;

// A directory below the system's temporary directory, removed with everything in it.
class temp_dir {
 public:
  temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "qvxtest-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) std::abort();
    path_ = buffer.data();
  }
  ~temp_dir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The fields of a well-formed setup header with `packages` packages; tests change
// single fields as they need.
inline std::vector<std::string> sample_header_fields(int packages = 2) {
  std::vector<std::string> fields = {
      "Lumetra Quorvix", "7.0", "Lumetra Quorvix Setup", "C:\\", "", "", "", "", "", "",
      "DEVICE=%BOOTDRIVE%:\\OS2\\BOOT\\QVX.SYS", "100", "275", std::to_string(packages)};
  for (int p = 0; p < packages; ++p) fields.push_back("Package " + std::to_string(p));
  return fields;
}

// A minimal archive stand-in for tests that never open the packages.
inline qvxpack::payload_package sample_package(int file_count = 1, std::size_t size = 64) {
  return {file_count, std::vector<unsigned char>(size, 0x5A)};
}

// The installer stub followed by `payload` (written without the image check, so damaged
// payloads can be built); an empty payload copies the bare stub.
inline fs::path make_installer(const fs::path& dir, const std::vector<unsigned char>& payload,
                               const char* stub = QVXINST_PATH) {
  fs::path out = dir / "qvxinst";
  std::string error;
  if (!qvxpack::write_installer(stub, payload, 0, out.string(), error, false)) {
    throw std::runtime_error(error);
  }
  return out;
}

// A well-formed installer from header fields and packages (checked by the writer).
inline fs::path make_installer(const fs::path& dir, const std::vector<std::string>& fields,
                               const std::vector<qvxpack::payload_package>& packages) {
  fs::path out = dir / "qvxinst";
  std::string error;
  if (!qvxpack::write_installer(QVXINST_PATH, fields, packages, out.string(), error)) {
    throw std::runtime_error(error);
  }
  return out;
}

// machine.ini of a machine in `machine_dir`: boot drive, drives C and D mapped to
// <machine>/<letter>/ (both folders are created), no PCI devices, optional free space
// overrides ("C = 14" lines) and further sections. The platform provisions the rest.
inline void write_machine_ini(const fs::path& machine_dir, char boot_drive = 'C',
                              const std::string& free_space_lines = "",
                              const std::string& extra_sections = "") {
  std::string ini = "[system]\nboot_drive = ";
  ini += boot_drive;
  ini += "\n[drives]\nC =\nD =\n";
  if (!free_space_lines.empty()) ini += "[free_space_mb]\n" + free_space_lines + "\n";
  ini += "[pci]\nsource = none\n";
  ini += extra_sections;
  write_text(machine_dir / "machine.ini", ini);
  fs::create_directories(machine_dir / "C");
  fs::create_directories(machine_dir / "D");
}

struct run_result {
  int exit_code = -1;        // the exit code, or 128 + signal number
  std::string out;           // standard output
  std::string err;           // standard error

  // The transcript lines of standard error with `tag`, without the tag.
  std::vector<std::string> transcript(const std::string& tag) const {
    std::vector<std::string> found;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(tag, 0) == 0) found.push_back(line.substr(tag.size()));
    }
    return found;
  }
  // "caption|text|answer" of every message box.
  std::vector<std::string> message_boxes() const { return transcript("[MessageBox] "); }
  // "<template id> <window text>" of every dialog shown.
  std::vector<std::string> dialogs() const { return transcript("[Dialog] "); }
};

// Runs `program` with the arguments `args` in `work_dir` (the current directory), with
// OS2_MACHINE=<machine_dir>, OS2_PM=headless and the `extra` variables (for instance
// OS2_PM_SCRIPT, or PATH); other OS2_ variables of the test's environment are not passed
// on. `argv0` is the program's argv[0] (default: the program's path).
inline run_result run_installer(const fs::path& program, const fs::path& machine_dir,
                                const fs::path& work_dir,
                                const std::map<std::string, std::string>& extra = {},
                                const std::string& argv0 = "",
                                std::vector<std::string> args = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    if (key.rfind("OS2_", 0) != 0 && !extra.count(key)) env.push_back(entry);
  }
  env.push_back("OS2_MACHINE=" + machine_dir.string());
  env.push_back("OS2_PM=headless");
  for (const auto& [key, value] : extra) env.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  fs::path out_file = work_dir / ".run-stdout";
  fs::path err_file = work_dir / ".run-stderr";
  std::string program_text = program.string();
  std::string argv0_text = argv0.empty() ? program_text : argv0;
  pid_t child = fork();
  if (child == 0) {
    int out = (::open)(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = (::open)(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = (::open)("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(work_dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv = {argv0_text.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execve(program_text.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  run_result result;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) {
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = read_text(out_file);
  result.err = read_text(err_file);
  std::error_code ignored;
  (fs::remove)(out_file, ignored);
  (fs::remove)(err_file, ignored);
  return result;
}

// A machine and a working directory in one temporary directory: <tmp>/machine and
// <tmp>/work (the installer is built into the working directory).
struct installer_sandbox {
  temp_dir root;
  fs::path machine = root.path() / "machine";
  fs::path work = root.path() / "work";

  installer_sandbox() {
    fs::create_directories(machine);
    fs::create_directories(work);
  }
  run_result run(const fs::path& program, const std::map<std::string, std::string>& extra = {},
                 const std::string& argv0 = "", const std::vector<std::string>& args = {}) {
    return run_installer(program, machine, work, extra, argv0, args);
  }
  // Writes a headless user script; pass the result as the `extra` environment of run().
  std::map<std::string, std::string> script(const std::string& lines) const {
    fs::path file = root.path() / "user.script";
    write_text(file, lines);
    return {{"OS2_PM_SCRIPT", file.string()}};
  }
  // The host path of an OS/2 drive's root (drives map to <machine>/<letter>/).
  fs::path drive(char letter) const { return machine / std::string(1, letter); }
};

}  // namespace qvxtest
