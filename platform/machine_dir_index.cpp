#include "platform/machine_dir_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_map>

namespace os2::detail {
namespace {

// Names are folded as OS/2 compares them here: ASCII letters only.
std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

struct DirIndex {
  struct timespec changed {};                                 // st_mtim when current
  bool racy = false;  // read within the file system's clock step of the last change
  std::unordered_map<std::string, std::string> names;         // folded -> on disk
};

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// File systems stamp changes with a coarse clock: a change made just after a read may
// leave the directory's time as it was. An index read this close to the directory's
// last change is not trusted for the next lookup.
constexpr long long clock_step_ns = 100'000'000;

long long nanoseconds(const struct timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }

bool close_to_now(const struct timespec& changed) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now) - nanoseconds(changed) < clock_step_ns;
}

// A few directories at a time are busy during an installation; beyond this many the
// indexes are dropped and rebuilt as they are needed again.
constexpr std::size_t max_indexes = 256;

std::mutex index_mutex;
std::unordered_map<std::string, DirIndex> indexes;

bool read_index(const std::string& dir, DirIndex& index) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  index.names.clear();
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // The first spelling read stands for its folded name, as a directory scan finds it.
    index.names.emplace(folded(e->d_name), e->d_name);
  }
  ::closedir(d);
  return true;
}

// The status of `name` in directory `dir`, asked through `dir_handle` when it is open
// (no walk of the directory's path again); an empty name: the directory itself.
int status_in(int dir_handle, const std::string& dir, const std::string& name, struct stat& st, int flags) {
  if (dir_handle != AT_FDCWD)
    return ::fstatat(dir_handle, name.c_str(), &st, flags | (name.empty() ? AT_EMPTY_PATH : 0));
  return ::fstatat(AT_FDCWD, (name.empty() ? dir : dir + "/" + name).c_str(), &st, flags);
}

}  // namespace

std::optional<std::string> find_entry_ignoring_case(int dir_handle, const std::string& dir, const std::string& name,
                                                    struct stat& entry) {
  struct stat st;
  if (status_in(dir_handle, dir, "", st, 0) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::string key = folded(name);
  std::lock_guard<std::mutex> lock(index_mutex);
  auto it = indexes.find(dir);
  bool fresh = it == indexes.end() || it->second.racy || !same_time(it->second.changed, st.st_mtim);
  for (;;) {
    if (fresh) {
      if (it == indexes.end() && indexes.size() >= max_indexes) indexes.clear();
      DirIndex& index = indexes[dir];
      // A change during the read shows as a newer time at the next lookup.
      index.changed = st.st_mtim;
      index.racy = close_to_now(st.st_mtim);
      if (!read_index(dir, index)) {
        indexes.erase(dir);
        return std::nullopt;
      }
      it = indexes.find(dir);
    }
    auto found = it->second.names.find(key);
    if (found == it->second.names.end()) return std::nullopt;
    // A name removed within the same time stamp: read the directory again, once.
    if (status_in(dir_handle, dir, found->second, entry, AT_SYMLINK_NOFOLLOW) == 0) return found->second;
    if (fresh) return std::nullopt;
    fresh = true;
  }
}

void note_entry_added(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return;
  std::string dir = slash == 0 ? "/" : host_path.substr(0, slash);
  std::string name = host_path.substr(slash + 1);
  std::lock_guard<std::mutex> lock(index_mutex);
  auto it = indexes.find(dir);
  if (it == indexes.end()) return;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    indexes.erase(it);
    return;
  }
  // A change by another program in the same clock step as this one goes unnoticed
  // until the directory changes again: the price of not reading it after every file.
  it->second.names.insert_or_assign(folded(name), name);
  it->second.changed = st.st_mtim;
  it->second.racy = false;
}

}  // namespace os2::detail
