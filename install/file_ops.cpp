// File operations of undoing an installation (the removal and the uninstaller). On OS/2
// the file of a loaded module (a display driver DLL in use, the running uninstaller
// itself) cannot be deleted or replaced until DosReplaceModule releases it; the module
// keeps running from memory until the next start.
#include "ace/ace_reader.h"
#include "install/file_ops.h"
#include "install/undo_outcome.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

// Releases what keeps a file from being changed: a loaded module's hold, then the
// read-only attribute. True when something was released.
bool release_file(const char* path) {
  bool released = false;
  HMODULE module;
  if (DosQueryModuleHandle(path, &module) == NO_ERROR && DosReplaceModule(path, nullptr, nullptr) == NO_ERROR) {
    undo_restart_needed = 1;
    released = true;
  }
  FILESTATUS3 status;
  if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR && (status.attrFile & FILE_READONLY)) {
    FILESTATUS3 change = {};  // zero dates and times leave the stamps as they are
    change.attrFile = status.attrFile & ~ULONG(FILE_READONLY);
    released |= DosSetPathInfo(path, FIL_STANDARD, &change, sizeof change, 0) == NO_ERROR;
  }
  return released;
}

}  // namespace

bool file_sum(const char* path, unsigned long& size, unsigned long& crc) {
  enum { CHUNK = 65536 };
  FILE* file = fopen(path, "rb");
  char* buffer = (char*)malloc(CHUNK);
  if (file == nullptr || buffer == nullptr) {
    if (file) fclose(file);
    free(buffer);
    return false;
  }
  std::uint32_t reg = 0xFFFFFFFFu;
  size = 0;
  size_t count;
  while ((count = fread(buffer, 1, CHUNK, file)) > 0) {
    reg = ace_crc32(reg, buffer, unsigned(count));
    size += count;
  }
  bool failed = ferror(file) != 0;
  fclose(file);
  free(buffer);
  crc = ~reg & 0xFFFFFFFFu;
  return !failed;
}

bool file_exists(const char* path) {
  FILESTATUS3 status;
  return DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
         !(status.attrFile & FILE_DIRECTORY);
}

int delete_file(const char* path) {
  if (!file_exists(path) || remove(path) == 0) return 0;
  int error = errno;
  if (!release_file(path)) return error;
  return remove(path) == 0 ? 0 : errno;
}

APIRET restore_file(const char* backup, const char* path) {
  APIRET rc = DosCopy(backup, path, DCPY_EXISTING);
  if (rc == ERROR_ACCESS_DENIED && release_file(path)) rc = DosCopy(backup, path, DCPY_EXISTING);
  return rc;
}

APIRET move_back(const char* backup, const char* path) {
  APIRET rc = DosMoveReplace(backup, path);
  if (rc == ERROR_ACCESS_DENIED && release_file(path)) rc = DosMoveReplace(backup, path);
  return rc;
}

bool read_whole_file(const char* path, std::string& text) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return false;
  text.clear();
  char buffer[4096];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  bool failed = ferror(file) != 0;
  fclose(file);
  return !failed;
}

APIRET write_whole_file(const char* path, const std::string& text) {
  FILE* file = fopen(path, "wb");
  if (file == nullptr) return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
  bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  int error = written ? 0 : errno;
  if (fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (written) return NO_ERROR;
  remove(path);
  return error == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT;
}
