// DosFindFirst, DosFindNext and DosFindClose: wildcard searches of one directory with
// the attribute rules of OS/2. A search takes its matches when it starts; "." and ".."
// come first in a subdirectory and do not exist at a drive's root.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/dos_fileinfo.h"
#include "platform/machine.h"
#include "platform/machine_state.h"
#include "platform/os2/dos_file.h"

namespace {

// One entry of a search: its name as read from the directory and its status, taken when
// DosFindFirst runs, so DosFindNext does not see later changes to the file.
struct Match {
  std::string name;
  FILESTATUS3 status;
};

// All matches of one search and the index of the next one fill hands out; collect builds the
// matches once, and fill only moves `next` forward.
struct Search {
  std::vector<Match> matches;
  size_t next = 0;
};

// Guards `searches` and `next_handle`; every entry point holds it for the whole call, including
// the directory scan.
std::mutex searches_mutex;
std::map<HDIR, Search> searches;
// Handles made for HDIR_CREATE count up from here and are not reused until reset_searches.
HDIR next_handle = 2;  // 1 is HDIR_SYSTEM

bool fold_equal(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Recursive, case-folding match. For '*', the rest of the pattern is tried against each suffix of
// the name, shortest skip first: "A*C" against "ABC" fails at "BC" and succeeds at "C".
bool wild_match(const char* pattern, const char* name) {
  for (; *pattern; ++pattern, ++name) {
    if (*pattern == '*') {
      for (const char* rest = name;; ++rest) {
        if (wild_match(pattern + 1, rest)) return true;
        if (*rest == '\0') return false;
      }
    }
    // '?' needs a character to stand for, so "A?" does not match "A".
    if (*name == '\0' || (*pattern != '?' && !fold_equal(*pattern, *name))) return false;
  }
  return *name == '\0';
}

// As on OS/2, "*.*" (any pattern ending in ".*") also matches names without a dot.
bool name_matches(const std::string& pattern, const std::string& name) {
  if (wild_match(pattern.c_str(), name.c_str())) return true;
  // "ABC.*" against "ABC": the plain match fails for want of a dot, so "ABC" is matched against
  // "ABC" alone. A name that holds a dot must match the full pattern.
  size_t n = pattern.size();
  return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
         wild_match(pattern.substr(0, n - 2).c_str(), name.c_str());
}

// Entries with hidden, system or directory attributes are found only when asked for;
// the must-have bits (high byte) must all be present.
bool attributes_match(ULONG wanted, ULONG attributes) {
  // The must-have bits are also added to `may`, so an entry required to have a special bit is not
  // then refused for having it. With FILE_DIRECTORY in the low byte, files and directories pass;
  // in the high byte, only directories pass.
  const ULONG special = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
  ULONG must = (wanted >> 8) & 0x37;
  ULONG may = (wanted & 0x37) | must;
  return (attributes & must) == must && (attributes & special & ~may) == 0;
}

// lstat sees a link as a link; realpath and stat then replace its status with that of its end. The
// end must be the drive's real root or below it, and the trailing "/" keeps "/m/C2" from passing
// as inside "/m/C". A root of "/" turns the check off. The result is false for a vanished entry,
// an escaping link or an unwanted attribute; callers ignore it.
bool add_match(const std::string& dir, const std::string& name, const std::string& real_root, Search& s,
               ULONG wanted) {
  std::string host = dir + "/" + name;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // Links that lead out of the drive (or nowhere) are not part of it.
    char real[PATH_MAX];
    if (::realpath(host.c_str(), real) == nullptr || ::stat(real, &st) != 0) return false;
    std::string r = real;
    if (real_root != "/" && r != real_root && r.compare(0, real_root.size() + 1, real_root + "/") != 0) return false;
  }
  Match m{name, {}};
  os2::file_status(st, m.status);
  if (!attributes_match(wanted, m.status.attrFile)) return false;
  s.matches.push_back(m);
  return true;
}

// Splits the resolved OS/2 path at its last backslash. "C:\OS2\*.DLL" searches "C:\OS2" for
// "*.DLL"; for "C:\*.TXT" the slash is at 2, so the parent keeps "C:\". The parent is then
// resolved again without wildcards, to get its host directory and whether it is the root.
APIRET collect(PCSZ file_pattern, ULONG wanted, Search& s) {
  os2::ResolvedPath path;
  APIRET rc = os2::resolve_path(file_pattern, path, os2::RESOLVE_WILDCARDS);
  if (rc != NO_ERROR) return rc;
  if (path.is_root) return ERROR_PATH_NOT_FOUND;  // "C:\" names no entries
  if (!path.parent_exists) return ERROR_PATH_NOT_FOUND;
  // The directory searched is the parent as named, also when the last name is a link.
  size_t slash = path.os2.find_last_of('\\');
  std::string pattern = path.os2.substr(slash + 1), parent_name = path.os2.substr(0, slash < 3 ? 3 : slash);
  os2::ResolvedPath parent;
  if ((rc = os2::resolve_path(parent_name.c_str(), parent)) != NO_ERROR) return rc;
  const std::string& dir = parent.host;
  char real[PATH_MAX];
  // Links are judged against the drive root with its own links resolved. A root that cannot be
  // resolved reads as a drive that is not ready.
  if (::realpath(os2::drive_root(path.drive).value_or("").c_str(), real) == nullptr) return ERROR_NOT_READY;
  const std::string real_root = real;
  bool at_root = parent.is_root;
  if (!at_root)
    for (const char* dot : {".", ".."})
      if (name_matches(pattern, dot)) add_match(dir, dot, "/", s, wanted);
  DIR* d = ::opendir(dir.c_str());
  // With parent_exists false, ENOENT reads as a missing path, not a missing file.
  if (d == nullptr) return os2::os2_error(errno, false);
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // Host entries OS/2 could not name are never listed.
    if (name == "." || name == ".." || !os2::valid_name(name, false) || !name_matches(pattern, name)) continue;
    add_match(dir, name, real_root, s, wanted);
  }
  ::closedir(d);
  // An empty result fails DosFindFirst, so no handle is kept for it.
  return s.matches.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
}

// Packs up to *count entries into the buffer; each starts on an aligned offset.
APIRET fill(Search& s, PVOID buffer, ULONG size, PULONG count) {
  // `fixed` is the entry header up to the name. Each entry needs the header, the name and its
  // terminator, and the loop stops at the first entry that does not fit.
  const size_t fixed = offsetof(FILEFINDBUF3, achName);
  char* out = static_cast<char*>(buffer);
  size_t used = 0;
  ULONG found = 0;
  FILEFINDBUF3* previous = nullptr;
  while (found < *count && s.next < s.matches.size()) {
    const Match& m = s.matches[s.next];
    size_t need = fixed + m.name.size() + 1;
    if (used + need > size) break;
    FILEFINDBUF3* entry = reinterpret_cast<FILEFINDBUF3*>(out + used);
    std::memset(entry, 0, need);
    entry->fdateCreation = m.status.fdateCreation;
    entry->ftimeCreation = m.status.ftimeCreation;
    entry->fdateLastAccess = m.status.fdateLastAccess;
    entry->ftimeLastAccess = m.status.ftimeLastAccess;
    entry->fdateLastWrite = m.status.fdateLastWrite;
    entry->ftimeLastWrite = m.status.ftimeLastWrite;
    entry->cbFile = m.status.cbFile;
    entry->cbFileAlloc = m.status.cbFileAlloc;
    entry->attrFile = m.status.attrFile;
    entry->cchName = static_cast<UCHAR>(m.name.size());
    std::memcpy(entry->achName, m.name.c_str(), m.name.size() + 1);
    // Rounds the entry up to the structure's alignment: with an alignment of 4, a need of 31 gives
    // a step of 32.
    size_t step = (need + alignof(FILEFINDBUF3) - 1) / alignof(FILEFINDBUF3) * alignof(FILEFINDBUF3);
    // Each entry's offset is written into the one before it. The last entry keeps the 0 from
    // memset, which ends the chain.
    if (previous) previous->oNextEntryOffset = reinterpret_cast<char*>(entry) - reinterpret_cast<char*>(previous);
    previous = entry;
    used += step;
    ++found;
    ++s.next;
  }
  *count = found;
  if (found > 0) return NO_ERROR;
  // Nothing packed while matches remain means even one entry did not fit. `next` has not moved, so
  // a call with a larger buffer gets that entry.
  return s.next < s.matches.size() ? ERROR_BUFFER_OVERFLOW : ERROR_NO_MORE_FILES;
}

}  // namespace

namespace os2::detail {

// Drops every search and restarts numbering, so every handle given out before becomes unknown.
void reset_searches() {
  std::lock_guard<std::mutex> lock(searches_mutex);
  searches.clear();
  next_handle = 2;
}

}  // namespace os2::detail

// HDIR_SYSTEM or a handle already open is reused; any other value is refused. The old search is
// erased before collecting, so a failed restart leaves that handle closed. A new number is drawn
// only on success, and *dir is written only then.
APIRET DosFindFirst(PCSZ file_pattern, PHDIR dir, ULONG attributes, PVOID buffer, ULONG size, PULONG count,
                    ULONG level) {
  if (level != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  if (dir == nullptr || count == nullptr || *count == 0 || buffer == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(searches_mutex);
  HDIR handle = *dir;
  if (handle != HDIR_CREATE && handle != HDIR_SYSTEM && searches.find(handle) == searches.end())
    return ERROR_INVALID_HANDLE;
  if (handle != HDIR_CREATE) searches.erase(handle);  // a handle given again starts afresh
  Search s;
  APIRET rc = collect(file_pattern, attributes, s);
  if (rc == NO_ERROR) rc = fill(s, buffer, size, count);
  if (rc != NO_ERROR) {
    *count = 0;
    return rc;
  }
  if (handle == HDIR_CREATE) handle = next_handle++;
  searches[handle] = std::move(s);
  *dir = handle;
  return NO_ERROR;
}

APIRET DosFindNext(HDIR dir, PVOID buffer, ULONG size, PULONG count) {
  if (count == nullptr || *count == 0 || buffer == nullptr) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(searches_mutex);
  auto it = searches.find(dir);
  if (it == searches.end()) return ERROR_INVALID_HANDLE;
  // After the last match this returns ERROR_NO_MORE_FILES, but the handle stays open until
  // DosFindClose.
  return fill(it->second, buffer, size, count);
}

APIRET DosFindClose(HDIR dir) {
  std::lock_guard<std::mutex> lock(searches_mutex);
  return searches.erase(dir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
