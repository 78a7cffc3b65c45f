// C runtime calls on names: remove, rename, mkdir, rmdir, access, with the rules of
// OS/2: remove deletes files only and not read-only ones or files a loaded module holds;
// rename never replaces an existing name; the current directory cannot be removed.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_fileinfo.h"
#include "platform/fault_injection.h"
#include "platform/machine.h"
#include "platform/machine_dir_index.h"
#define OS2_CRT_NO_MACROS
#include "platform/crt.h"

namespace {

int fail(int error) {
  errno = error;
  return -1;
}

// Resolves a name that must exist; on failure errno is set and false returned.
bool existing(const char* name, os2::ResolvedPath& path, struct stat& st) {
  APIRET rc = os2::resolve_path(name, path);
  if (rc != NO_ERROR) return fail(os2::crt_errno(rc)), false;
  if (!path.exists) return fail(ENOENT), false;
  st = path.status;
  return true;
}

bool is_current_dir(const os2::ResolvedPath& path) {
  std::string cwd = std::string(1, path.drive) + ":" + os2::current_dir(path.drive);
  return strcasecmp(cwd.c_str(), path.os2.c_str()) == 0;
}

}  // namespace

int os2_remove(const char* name) {
  os2::ResolvedPath path;
  struct stat st;
  if (!existing(name, path, st)) return -1;
  if (S_ISDIR(st.st_mode) || os2::may_change(path) != NO_ERROR) return fail(EACCES);
  if (::unlink(path.host.c_str()) != 0) return -1;
  if (st.st_nlink <= 1) os2::give_space(path.drive, static_cast<uint64_t>(st.st_size));
  return 0;
}

int os2_rename(const char* from, const char* to) {
  os2::ResolvedPath source, target;
  struct stat st;
  if (!existing(from, source, st)) return -1;
  APIRET rc = os2::resolve_path(to, target);
  if (rc != NO_ERROR) return fail(os2::crt_errno(rc));
  if (source.drive != target.drive) return fail(EXDEV);
  if (source.is_root || target.is_root || os2::module_holds_file(source.os2)) return fail(EACCES);
  if (!target.parent_exists) return fail(ENOENT);
  std::string host = target.host;
  if (target.exists) {
    // The target's name is taken: only a change of case of the same entry goes on, to
    // the spelling given.
    if (strcasecmp(source.os2.c_str(), target.os2.c_str()) != 0) return fail(EACCES);
    std::string given = to;
    host = host.substr(0, host.find_last_of('/') + 1) + given.substr(given.find_last_of("\\/:") + 1);
  }
  if (::rename(source.host.c_str(), host.c_str()) != 0) return -1;
  os2::detail::note_entry_added(host);
  return 0;
}

int os2_mkdir(const char* name) {
  os2::ResolvedPath path;
  APIRET rc = os2::resolve_path(name, path);
  if (rc != NO_ERROR) return fail(os2::crt_errno(rc));
  if (path.exists) return fail(EEXIST);
  if (!path.parent_exists) return fail(ENOENT);
  if (os2::space_operation_fails()) return fail(ENOSPC);
  if (::mkdir(path.host.c_str(), 0777) != 0) return -1;
  os2::detail::note_entry_added(path.host);
  return 0;
}

int os2_rmdir(const char* name) {
  os2::ResolvedPath path;
  struct stat st;
  if (!existing(name, path, st)) return -1;
  if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
  if (path.is_root || is_current_dir(path)) return fail(EACCES);
  return ::rmdir(path.host.c_str());
}

int os2_access(const char* name, int mode) {
  os2::ResolvedPath path;
  struct stat st;
  if (!existing(name, path, st)) return -1;
  if ((mode & 2) && !S_ISDIR(st.st_mode) && os2::file_attributes(st) == FILE_READONLY) return fail(EACCES);
  return 0;
}
