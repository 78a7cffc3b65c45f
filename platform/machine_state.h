// The machine's process state behind one lock: configuration read from machine.ini,
// drive map, current drive and directories, hard-error mode, loaded modules and the
// disk-space ledger. Internal to the machine files of the platform layer.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace os2::detail {

struct IniSection {
  std::string name;
  int line = 0;                    // of the [section] line, from 1
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<int> key_lines;      // the line of each key
};

// Parses machine.ini text: [section] lines, key = value lines, ';' and '#' comment
// lines, and ';' comments after a value when a blank precedes them. A line that is
// none of these (or a key before the first section) is skipped and, when `error` is
// given, the first one is described there ("line 3: ...").
std::vector<IniSection> parse_ini(const std::string& text, std::string* error = nullptr);

// "C", "c" or "C:" as a drive letter (upper case).
std::optional<char> ini_drive_letter(const std::string& key);

// What is wrong with a machine: its directory and its parsed machine.ini (unknown
// sections and keys, bad values, missing host folders). Empty when it can be used.
std::string machine_problem(const std::string& dir, const std::vector<IniSection>& ini);

struct Drive {
  std::string root;                       // host directory as configured, absolute
  std::optional<uint64_t> free_override;  // [free_space_mb] in bytes
  int64_t used = 0;                       // net bytes written since the machine loaded
  std::vector<std::string> cwd;           // current directory, one name per level
};

struct Module {
  std::string name;       // base name, upper case ("QVXPMI.DLL")
  std::string file;       // full OS/2 path, upper case; empty: no file
  bool holds_file = false;
};

struct Machine {
  bool loaded = false;
  std::string dir;        // absolute, no trailing slash
  std::vector<IniSection> ini;
  char boot = 'C';
  std::array<std::optional<Drive>, 26> drives;
  int current_drive = 3;  // 1 = A
  bool hard_errors = true;
  std::vector<Module> modules;
};

// The lock of the machine state. The state is loaded (and a new machine provisioned)
// by the first `machine()` call made under it.
std::mutex& machine_mutex();
Machine& machine();  // caller holds machine_mutex()

// Splits an OS/2 path lexically into the names below its drive's root: the drive
// letter (the path's own or `default_drive`), the names of `cwd` for a relative path,
// "." dropped and ".." going up but never above the root. Names are checked with
// valid_name. Returns an OS/2 error code (see resolve_path).
unsigned long split_os2_path(const char* path, char default_drive, const std::vector<std::string>& cwd,
                             char& drive, std::vector<std::string>& names, unsigned flags);

// Writes machine.ini of a new machine (boot drive C at <machine>/C).
void provision_machine_ini(const std::string& dir);
// Gives a boot drive root without an OS2 folder the minimal OS/2 tree of a new system:
// its folders and CONFIG.SYS naming `letter`. True when it did so. Existing files are
// never replaced.
bool provision_boot_drive(const std::string& root, char letter);

// Drops the open searches (part of the process state reset for tests).
void reset_searches();

}  // namespace os2::detail
