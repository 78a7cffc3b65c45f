// OS/2 paths on the emulated machine: drive letters, backslashes (and slashes), the
// current directory of each drive, case-insensitive and case-preserving lookup, and the
// sandbox rule: a resolved path never leaves its drive's root, not through "..", not
// through a host symbolic link.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/machine.h"
#include "platform/machine_dir_index.h"
#include "platform/machine_state.h"
#include "platform/os2/types.h"

namespace os2 {
namespace {

const size_t max_component = 255;  // QSV_MAX_COMP_LENGTH
const size_t max_path = 259;       // QSV_MAX_PATH_LENGTH less its terminator

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_wildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

bool inside(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The entry of `dir` that is `name` without regard to case, exact spelling first, with
// its lstat; nullopt when there is none. `dir_handle` is `dir` opened, or AT_FDCWD.
std::optional<std::string> lookup(int dir_handle, const std::string& dir, const std::string& name,
                                  struct stat& st) {
  std::string exact = dir_handle == AT_FDCWD ? dir + "/" + name : name;
  if (::fstatat(dir_handle, exact.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  return detail::find_entry_ignoring_case(dir_handle, dir, name, st);
}

// The real path of a drive root, worked out once per configured root: the roots do
// not move while the machine runs, and each path resolution needs it.
std::optional<std::string> real_root_of(const std::string& root) {
  static std::mutex mutex;
  static std::map<std::string, std::string> known;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = known.find(root);
  if (it != known.end()) return it->second;
  char buffer[PATH_MAX];
  if (::realpath(root.c_str(), buffer) == nullptr) return std::nullopt;
  return known.emplace(root, buffer).first->second;
}

// A host directory open for lookups relative to it, closed with the object.
class OpenDir {
 public:
  explicit OpenDir(int handle) : handle_(handle) {}
  OpenDir(const OpenDir&) = delete;
  OpenDir& operator=(const OpenDir&) = delete;
  ~OpenDir() {
    if (handle_ >= 0) ::close(handle_);
  }
  bool is_open() const { return handle_ >= 0; }
  int at() const { return handle_ >= 0 ? handle_ : AT_FDCWD; }  // for the *at calls

 private:
  int handle_;
};

// Opens the directory `root`/`names`[0..count) when each name is there in exactly the
// given spelling as a real directory, with no host link on the way: a walk of the names
// would find just that, so one open stands for a lookup per name (most paths of an
// installation name directories as they are spelled on disk). -1 otherwise, and the
// caller walks the names. Nothing is remembered between calls, so a change made on the
// host is always seen.
int open_spelled_dirs(const std::string& root, const std::vector<std::string>& names, size_t count,
                      std::string& dir) {
  if (count == 0) return -1;  // the root itself: checked by the walk
  dir = root;
  for (size_t i = 0; i < count; ++i) dir += "/" + names[i];
  struct open_how how {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, dir.c_str(), &how, sizeof how));
}

}  // namespace

bool valid_name(const std::string& name, bool wildcards) {
  if (name.empty() || name.size() > max_component) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("<>|\":\\/", c) != nullptr) return false;
    if (!wildcards && (c == '*' || c == '?')) return false;
  }
  return true;
}

namespace detail {

unsigned long split_os2_path(const char* path, char default_drive, const std::vector<std::string>& cwd,
                             char& drive, std::vector<std::string>& names, unsigned flags) {
  if (path == nullptr || *path == '\0') return ERROR_PATH_NOT_FOUND;
  for (const char* p = path; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20) return ERROR_INVALID_NAME;
  const char* rest = path;
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(default_drive)));
  if (path[0] != '\0' && path[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(path[0]))) return ERROR_INVALID_DRIVE;
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    rest = path + 2;
  } else if (is_separator(path[0]) && is_separator(path[1])) {
    return ERROR_INVALID_NAME;  // \\server\share: there is no network here
  }
  names.clear();
  if (!is_separator(*rest)) names = cwd;
  std::vector<std::string> parts;
  std::string part;
  for (const char* p = rest;; ++p) {
    if (*p == '\0' || is_separator(*p)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    if (name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    if (name.size() > max_component) return ERROR_FILENAME_EXCED_RANGE;
    bool last = i + 1 == parts.size();
    if (!valid_name(name, last && (flags & RESOLVE_WILDCARDS))) return ERROR_INVALID_NAME;
    names.push_back(name);
  }
  size_t length = 3;
  for (const auto& name : names) length += name.size() + 1;
  if (length - (names.empty() ? 0 : 1) > max_path) return ERROR_FILENAME_EXCED_RANGE;
  return NO_ERROR;
}

}  // namespace detail

unsigned long resolve_path(const char* os2_path, ResolvedPath& out, unsigned flags) {
  out = ResolvedPath{};
  std::string root;
  std::vector<std::string> names;
  char drive;
  {
    std::lock_guard<std::mutex> lock(detail::machine_mutex());
    detail::Machine& m = detail::machine();
    char letter = static_cast<char>('A' + m.current_drive - 1);
    if (os2_path != nullptr && os2_path[0] != '\0' && os2_path[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(os2_path[0])))
      letter = static_cast<char>(std::toupper(static_cast<unsigned char>(os2_path[0])));
    const auto& d = m.drives[letter - 'A'];
    static const std::vector<std::string> none;
    APIRET rc = detail::split_os2_path(os2_path, letter, d ? d->cwd : none, drive, names, flags);
    if (rc != NO_ERROR) return rc;
    if (!d) return ERROR_INVALID_DRIVE;
    root = d->root;
  }
  auto known_root = real_root_of(root);
  if (!known_root) return ERROR_NOT_READY;
  const std::string& real_root = *known_root;
  char real[PATH_MAX];

  std::string cur = real_root;
  OpenDir parent(names.empty() ? -1 : open_spelled_dirs(real_root, names, names.size() - 1, cur));
  size_t first = parent.is_open() ? names.size() - 1 : 0;  // the names left to walk
  if (!parent.is_open()) {
    cur = real_root;
    if (::stat(real_root.c_str(), &out.status) != 0 || !S_ISDIR(out.status.st_mode)) return ERROR_NOT_READY;
  }
  bool found = true, dirs_ok = true;
  for (size_t i = first; i < names.size(); ++i) {
    bool last = i + 1 == names.size();
    if (!found || (last && (flags & RESOLVE_WILDCARDS) && has_wildcard(names[i]))) {
      if (!last) dirs_ok = false;
      found = false;
      cur += "/" + names[i];
      continue;
    }
    struct stat st;
    auto actual = lookup(i == first ? parent.at() : AT_FDCWD, cur, names[i], st);
    if (!actual) {
      found = false;
      if (!last) dirs_ok = false;
      cur += "/" + names[i];
      continue;
    }
    names[i] = *actual;
    std::string next = cur + "/" + *actual;
    bool directory = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      // A link may lead anywhere: follow it only when its end is inside the drive.
      if (::realpath(next.c_str(), real) == nullptr || !inside(real_root, real)) return ERROR_ACCESS_DENIED;
      next = real;
      directory = ::stat(next.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (!last && !directory) {
      found = false;
      dirs_ok = false;
    }
    if (last) out.status = st;
    cur = next;
  }

  out.drive = drive;
  out.host = cur;
  out.os2 = std::string(1, drive) + ":";
  for (const auto& name : names) out.os2 += "\\" + name;
  if (names.empty()) out.os2 += "\\";
  out.exists = found;
  out.parent_exists = dirs_ok;
  out.is_root = names.empty();
  return NO_ERROR;
}

std::optional<std::string> host_path(const char* os2_path) {
  ResolvedPath r;
  if (resolve_path(os2_path, r) != NO_ERROR) return std::nullopt;
  return r.host;
}

std::optional<std::string> full_os2_path(const char* os2_path) {
  ResolvedPath r;
  if (resolve_path(os2_path, r) != NO_ERROR) return std::nullopt;
  return r.os2;
}

}  // namespace os2
