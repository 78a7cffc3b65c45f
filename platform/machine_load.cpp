// Loading the machine (machine.ini, drive map, modules) and the process state that
// OS/2 keeps per process: current drive, current directories, hard-error mode.
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fault_injection.h"
#include "platform/machine.h"
#include "platform/machine_state.h"
#include "platform/os2/types.h"

namespace os2::detail {
namespace {

// Resolved against the process's working directory. lexically_normal folds "." and ".." without
// touching the disk but can leave a trailing '/', hence the loop; "/" itself is kept. On error the
// input is used as it is.
std::string absolute_dir(const std::string& dir) {
  std::error_code ec;
  std::string abs = std::filesystem::absolute(dir, ec).lexically_normal().string();
  if (ec) abs = dir;
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  return abs;
}

// Only the first section of that name, unlike ini_section, which joins them; null when there is
// none.
const std::vector<std::pair<std::string, std::string>>* section(const Machine& m, const char* name) {
  for (const auto& s : m.ini)
    if (strcasecmp(s.name.c_str(), name) == 0) return &s.keys;
  return nullptr;
}

// The last matching key wins; a missing section or key gives an empty string, the same as an empty
// value.
std::string value_of(const Machine& m, const char* sec, const char* key) {
  std::string found;
  if (auto keys = section(m, sec))
    for (const auto& [k, v] : *keys)
      if (strcasecmp(k.c_str(), key) == 0) found = v;
  return found;
}

// Keys that are not drive letters are skipped, and a later key for the same letter replaces the
// earlier one. A relative value is taken from the machine directory, not the working directory.
// The mkdir result is ignored, so an existing folder is fine.
void load_drives(Machine& m) {
  if (auto keys = section(m, "drives")) {
    for (const auto& [key, value] : *keys) {
      auto letter = ini_drive_letter(key);
      if (!letter) continue;
      Drive d;
      if (value.empty()) {
        d.root = m.dir + "/" + *letter;
        ::mkdir(d.root.c_str(), 0777);  // our own folder inside the machine directory
      } else {
        d.root = value[0] == '/' ? absolute_dir(value) : absolute_dir(m.dir + "/" + value);
      }
      m.drives[*letter - 'A'] = d;
    }
  }
  // Needs [drives] loaded first: a drive that is not mapped gets no override. The value must be
  // only digits up to the end; "C = 500" gives 500 × 1048576 = 524288000 bytes.
  if (auto keys = section(m, "free_space_mb")) {
    for (const auto& [key, value] : *keys) {
      auto letter = ini_drive_letter(key);
      char* end = nullptr;
      unsigned long long mb = std::strtoull(value.c_str(), &end, 10);
      if (!letter || value.empty() || *end != '\0' || !m.drives[*letter - 'A']) continue;
      m.drives[*letter - 'A']->free_override = static_cast<uint64_t>(mb) * 1048576u;
    }
  }
}

// A comma-separated list whose entries are trimmed and upper-cased. An entry with a drive
// ("c:/os2/dll/foo.dll") is split with an empty cwd into "C:\OS2\DLL\FOO.DLL", named "FOO.DLL",
// and marked as holding its file. Any other entry keeps only the part after its last slash.
// Entries that fail to split are dropped. List order fixes the module handles.
void load_modules(Machine& m) {
  std::stringstream list(value_of(m, "modules", "loaded"));
  std::string entry;
  while (std::getline(list, entry, ',')) {
    size_t a = entry.find_first_not_of(" \t"), b = entry.find_last_not_of(" \t");
    if (a == std::string::npos) continue;
    entry = entry.substr(a, b - a + 1);
    for (char& c : entry) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Module mod;
    if (entry.size() > 2 && entry[1] == ':') {
      char drive;
      std::vector<std::string> names;
      if (split_os2_path(entry.c_str(), entry[0], {}, drive, names, 0) != NO_ERROR || names.empty()) continue;
      mod.file = std::string(1, drive) + ":";
      for (const auto& n : names) mod.file += "\\" + n;
      mod.name = names.back();
      mod.holds_file = true;
    } else {
      size_t slash = entry.find_last_of("\\/");
      mod.name = slash == std::string::npos ? entry : entry.substr(slash + 1);
      if (mod.name.empty()) continue;
    }
    m.modules.push_back(mod);
  }
}

// A machine that cannot be used ends the process before anything runs on it.
[[noreturn]] void refuse(const std::string& what) {
  // _Exit skips stdio's own flush and atexit handlers, so every stream is flushed here first.
  std::fprintf(stderr, "os2 machine: %s\n", what.c_str());
  std::fflush(nullptr);
  std::_Exit(MACHINE_UNUSABLE_EXIT);
}

// The machine directory exists (a missing one is made: only its last folder) and
// holds machine.ini (written when missing).
// True when the machine is new.
bool ensure_machine_dir(const std::string& dir) {
  bool fresh = false;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) refuse("OS2_MACHINE names " + dir + ", which is a file, not a machine directory");
  } else if (::mkdir(dir.c_str(), 0777) != 0) {
    // mkdir makes only the last folder, so ENOENT means the parent is missing.
    std::string parent = std::filesystem::path(dir).parent_path().string();
    if (errno == ENOENT)
      refuse("cannot make the new machine " + dir + ": its parent folder " + parent +
             " does not exist (check OS2_MACHINE)");
    refuse("cannot make the new machine " + dir + ": " + std::strerror(errno));
  } else {
    std::fprintf(stderr, "os2 machine: provisioned a new machine in %s\n", dir.c_str());
    fresh = true;
  }
  // The installer writes there (restart request, a new machine.ini); checked by the
  // write bits, which even root's writes keep to here.
  struct statvfs vfs;
  // Any one of three tests refuses the directory: no write bit at all, a read-only mount, or
  // access() denying writes.
  if ((::stat(dir.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) ||
      (::statvfs(dir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) || ::access(dir.c_str(), W_OK) != 0)
    refuse("the machine directory " + dir + " is read-only");
  std::error_code ec;
  // An existing machine directory without machine.ini also gets the default file.
  if (!std::filesystem::exists(dir + "/machine.ini", ec)) provision_machine_ini(dir);
  return fresh;
}

void load(Machine& m) {
  if (m.dir.empty()) {
    const char* env = std::getenv("OS2_MACHINE");
    // An empty OS2_MACHINE counts as unset. The default is relative to the working directory.
    m.dir = absolute_dir(env && *env ? env : "./os2-machine");
  }
  bool fresh = ensure_machine_dir(m.dir);
  const std::string ini_path = m.dir + "/machine.ini";
  std::ifstream in(ini_path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A file that did not open leaves `in` failed.
  if (!in) refuse("cannot read " + ini_path);
  std::string problem;
  m.ini = parse_ini(text.str(), &problem);
  // machine_problem is consulted only when parsing found nothing; any problem ends the process.
  if (problem.empty()) problem = machine_problem(m.dir, m.ini);
  if (!problem.empty()) refuse(ini_path + ", " + problem);
  if (auto boot = ini_drive_letter(value_of(m, "system", "boot_drive"))) m.boot = *boot;
  load_drives(m);
  load_modules(m);
  // Runs on every load but writes only when the boot drive has no OS2 folder. The message is
  // printed only for an existing machine, because a new one is expected to be provisioned.
  if (provision_boot_drive(m.drives[m.boot - 'A']->root, m.boot) && !fresh)
    std::fprintf(stderr, "os2 machine: drive %c: had no OS/2 system; provisioned one in %s\n", m.boot,
                 m.drives[m.boot - 'A']->root.c_str());
  // Drive numbers are 1-based (A = 1), so boot drive C gives 3.
  m.current_drive = m.boot - 'A' + 1;
  m.loaded = true;
}

// Built at its first call. machine() loads it when `loaded` is false, and every caller shown here
// holds machine_mutex first.
Machine& state() {
  static Machine m;
  return m;
}

}  // namespace

// A function-local static, so it exists whenever any translation unit first asks for it.
std::mutex& machine_mutex() {
  static std::mutex mutex;
  return mutex;
}

// The first call loads the machine and may end the process through refuse().
Machine& machine() {
  Machine& m = state();
  if (!m.loaded) load(m);
  return m;
}

}  // namespace os2::detail

namespace os2 {

using detail::machine;
using detail::machine_mutex;

const std::string& machine_dir() {
  std::lock_guard<std::mutex> lock(machine_mutex());
  return machine().dir;
}

char boot_drive() {
  std::lock_guard<std::mutex> lock(machine_mutex());
  return machine().boot;
}

// The letter's case is folded. A character outside A–Z or a drive that is not mapped gives
// nullopt.
std::optional<std::string> drive_root(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  std::lock_guard<std::mutex> lock(machine_mutex());
  const auto& d = machine().drives[letter - 'A'];
  if (!d) return std::nullopt;
  return d->root;
}

int current_drive() {
  std::lock_guard<std::mutex> lock(machine_mutex());
  return machine().current_drive;
}

// No drive letter in the result. Example: cwd {"OS2","DLL"} gives "\OS2\DLL"; the root, an invalid
// letter or a drive that is not mapped give "\".
std::string current_dir(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  std::lock_guard<std::mutex> lock(machine_mutex());
  std::string dir;
  if (letter >= 'A' && letter <= 'Z' && machine().drives[letter - 'A'])
    for (const auto& name : machine().drives[letter - 'A']->cwd) dir += "\\" + name;
  return dir.empty() ? "\\" : dir;
}

unsigned long set_current_drive(int drive) {
  std::lock_guard<std::mutex> lock(machine_mutex());
  // 1..26 stand for A..Z.
  if (drive < 1 || drive > 26 || !machine().drives[drive - 1]) return ERROR_INVALID_DRIVE;
  machine().current_drive = drive;
  return NO_ERROR;
}

unsigned long set_current_dir(const ResolvedPath& dir) {
  if (!dir.exists || !S_ISDIR(dir.status.st_mode)) return ERROR_PATH_NOT_FOUND;
  std::vector<std::string> names;
  // dir.os2 begins "X:\", which substr(3) skips. Example: "C:\OS2\DLL" becomes {"OS2","DLL"}, and
  // empty pieces are dropped.
  std::stringstream parts(dir.os2.substr(3));
  std::string name;
  while (std::getline(parts, name, '\\'))
    if (!name.empty()) names.push_back(name);
  std::lock_guard<std::mutex> lock(machine_mutex());
  auto& d = machine().drives[dir.drive - 'A'];
  if (!d) return ERROR_INVALID_DRIVE;
  d->cwd = names;
  return NO_ERROR;
}

void set_hard_errors(bool enabled) {
  std::lock_guard<std::mutex> lock(machine_mutex());
  machine().hard_errors = enabled;
}

bool hard_errors_enabled() {
  std::lock_guard<std::mutex> lock(machine_mutex());
  return machine().hard_errors;
}

void use_machine_for_tests(const std::string& dir) {
  {
    std::lock_guard<std::mutex> lock(machine_mutex());
    // `loaded` goes back to false, so the next machine() call loads from `dir`, or from
    // OS2_MACHINE or the default when `dir` is empty.
    detail::state() = detail::Machine{};
    if (!dir.empty()) detail::state().dir = detail::absolute_dir(dir);
  }
  // Run after the lock is released.
  detail::reset_searches();
  reset_fault_injection();
}

}  // namespace os2
