// The destination checks: the path's form, its drive, its names, what already exists
// on it, and the space the selected packages need on its drive.
#include "wizard/destination_check.h"

#include <cmath>
#include <cstring>

#include "ace/unpacked_size.h"
#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

// MAX_NAME caps each name between backslashes. MAX_DESTINATION caps the whole path, and the local
// buffers below add one byte to it for the terminator.
enum { MAX_DESTINATION = 399, MAX_NAME = 255 };

// These are the characters refused inside a name. The backslash is listed because each name is cut
// at backslashes and so can never hold one.
const char forbidden_characters[] = "<>:\"/\\|?*";

// Only ASCII letters count, so a drive letter outside A to Z is refused as not a full path.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// A name the file system takes: not empty, not "." or "..", no reserved or control
// characters, no trailing period or blank (OS/2 would drop them silently).
bool valid_name(const char* name, size_t length) {
  if (length == 0 || length > MAX_NAME) return false;
  if (name[length - 1] == '.' || name[length - 1] == ' ') return false;
  for (size_t i = 0; i < length; i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // The unsigned cast keeps bytes above 0x7F from turning negative, so they pass. Testing c <
    // 0x20 first also matters: strchr would match a zero byte against the set's own terminator.
    if (c < 0x20 || c == 0x7F || strchr(forbidden_characters, c) != nullptr) return false;
  }
  return true;
}

// Every refusal is built from one format and one text. Fixed messages end their format in %s and
// pass an empty text so they can share this helper.
int refuse(int result, char* message, size_t size, const char* format, const char* text) {
  snprintf(message, size, format, text);
  return result;
}

// Walks the names after "X:\": each must be valid, and each prefix that exists must be
// a directory.
int check_names(const char* path, char* message, size_t size) {
  char prefix[MAX_DESTINATION + 1];
  size_t end = strlen(path);
  // One trailing backslash is dropped so it does not produce an empty last name. "D:\APPS\" checks
  // only APPS, and "D:\" checks no name at all.
  if (end > 3 && path[end - 1] == '\\') end--;
  for (size_t start = 3; start < end;) {
    size_t stop = start;
    while (stop < end && path[stop] != '\\') stop++;
    char name[MAX_DESTINATION + 1];
    memcpy(name, path + start, stop - start);
    name[stop - start] = '\0';
    // A doubled backslash gives stop == start. That empty name fails valid_name, so "D:\A\\B" is
    // refused.
    if (!valid_name(name, stop - start))
      return refuse(DESTINATION_INVALID, message, size,
                    "\"%s\" is not a valid directory name. Names must not be empty, contain "
                    "< > : \" / \\ | ? * or control characters, or end in a period or a blank.",
                    name);
    memcpy(prefix, path, stop);
    prefix[stop] = '\0';
    FILESTATUS3 status;
    // A prefix that does not exist yet passes. Only an existing entry without the directory
    // attribute is refused, e.g. "D:\APPS" when APPS is a file.
    if (DosQueryPathInfo(prefix, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        (status.attrFile & FILE_DIRECTORY) == 0)
      return refuse(DESTINATION_INVALID, message, size,
                    "\"%s\" is a file, not a directory. Please choose another destination.", prefix);
    start = stop + 1;
  }
  return DESTINATION_OK;
}

// The drive's allocation; false when the drive does not exist or is not ready.
bool query_drive(char letter, FSALLOCATE* info) {
  // With hard errors disabled, an empty or not-ready drive returns an error code to this call
  // instead of raising the system's hard-error prompt. The setting is turned back on right after.
  DosError(FERR_DISABLEHARDERR);
  // Drive numbers start at 1 for A, so 'c' gives 3.
  APIRET rc = DosQueryFSInfo(ULONG(upper(letter) - 'A' + 1), FSIL_ALLOC, info, sizeof *info);
  DosError(FERR_ENABLEHARDERR);
  return rc == NO_ERROR;
}

int check_room(const char* path, const FSALLOCATE& info, char* message, size_t size) {
  // This is the allocation unit in bytes, e.g. 8 sectors of 512 bytes gives 4096.
  unsigned long unit = info.cSectorUnit * info.cbSector;
  // The product is taken in double because 32-bit arithmetic overflows on large drives. For
  // example, 2,000,000 free units of 4096 bytes is about 8.2e9 bytes.
  double available = double(info.cUnitAvail) * double(unit);
  char user_dir[MAX_DESTINATION + 1];
  destination_to_user_path(path, user_dir, sizeof user_dir);
  // The needed bytes are worked out for the directory without its trailing backslash, together
  // with the drive letter and the unit size.
  double needed = selected_unpacked_bytes(user_dir, path[0], unit);
  if (needed <= available) return DESTINATION_OK;
  snprintf(message, size,
           "The selected packages need %.0f KB on drive %c:, but only %.0f KB are free there. "
           "Please free some space or choose another destination.",
           ceil(needed / 1024), upper(path[0]), floor(available / 1024));
  return DESTINATION_NO_ROOM;
}

}  // namespace

// The checks run from cheapest to costliest: length, form, drive, names, room. Names are only
// queried on a drive that answered, and the drive's allocation is reused for the room check.
int check_destination(const char* path, char* message, size_t size) {
  size_t length = strlen(path);
  if (length == 0)
    return refuse(DESTINATION_INVALID, message, size, "Please enter the destination directory.%s", "");
  if (length > MAX_DESTINATION)
    return refuse(DESTINATION_INVALID, message, size,
                  "The destination is longer than 399 characters.%s", "");
  // At least "X:\" is required, so "C:" or "C:QVX" is refused as not a full path.
  if (length < 3 || !is_letter(path[0]) || path[1] != ':' || path[2] != '\\')
    return refuse(DESTINATION_INVALID, message, size,
                  "\"%s\" is not a full path. Please enter a drive and directory such as C:\\QVX.", path);
  FSALLOCATE info = {};
  if (!query_drive(path[0], &info)) {
    char drive[3] = {upper(path[0]), ':', '\0'};
    return refuse(DESTINATION_INVALID, message, size,
                  "Drive %s does not exist or is not ready. Please choose another destination.", drive);
  }
  int names = check_names(path, message, size);
  if (names != DESTINATION_OK) return names;
  return check_room(path, info, message, size);
}

void destination_to_user_path(const char* path, char* user_dir, size_t size) {
  snprintf(user_dir, size, "%s", path);
  size_t length = strlen(user_dir);
  // Only one backslash is removed, so "D:\APPS\\" keeps one.
  if (length > 0 && user_dir[length - 1] == '\\') user_dir[length - 1] = '\0';
}
