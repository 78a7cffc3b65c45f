// The directory container of the destination page: two detail columns (icon, name)
// and one record per subdirectory of the browse path, in the file system's order.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "wizard/destination.h"
#include "wizard/pages.h"
#include "platform/crt.h"

namespace {

// The icon that the records of the current listing show.
HPOINTER directory_icon = NULLHANDLE;

// CM_ALLOCRECORD takes the bytes beyond RECORDCORE. The casts between RECORDCORE and
// DirectoryRecord below rely on core starting each record.
const ULONG record_extra_bytes = sizeof(DirectoryRecord) - sizeof(RECORDCORE);

}  // namespace

// Removes every record, with the name copies the records own.
void clear_directory_container(HWND container) {
  // CMA_FREE frees the records but not the strdup copies they point to, so every name is freed
  // first, walking in item order.
  auto* record = static_cast<DirectoryRecord*>(PVOIDFROMMR(
      WinSendMsg(container, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
  while (record != nullptr) {
    free(record->name);
    record->name = nullptr;
    record = static_cast<DirectoryRecord*>(PVOIDFROMMR(
        WinSendMsg(container, CM_QUERYRECORD, MPFROMP(record), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
  }
  // A null array with a count of 0 removes every record, then frees and redraws them.
  WinSendMsg(container, CM_REMOVERECORD, MPVOID, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
}

namespace {

// One search over the subdirectories; calls visit for every name but ".", at most
// limit times. Returns the number visited.
template <typename Visit>
int each_subdirectory(const char* pattern, int limit, Visit visit) {
  // HDIR_CREATE asks the system for a fresh search handle, so searches do not share one.
  HDIR search = HDIR_CREATE;
  FILEFINDBUF3 found;
  ULONG count = 1;
  int visited = 0;
  APIRET rc = DosFindFirst(pattern, &search, MUST_HAVE_DIRECTORY | FILE_DIRECTORY, &found, sizeof found,
                           &count, FIL_STANDARD);
  if (rc != NO_ERROR) return 0;
  while (rc == NO_ERROR && visited < limit) {
    // Only "." is skipped, so ".." is listed and counted and can be chosen to go up.
    if (strcmp(found.achName, ".") != 0) visit(found.achName, visited++);
    // DosFindNext writes the number found back into count, so it is reset to ask for one entry
    // each time.
    count = 1;
    rc = DosFindNext(search, &found, sizeof found, &count);
  }
  DosFindClose(search);
  return visited;
}

}  // namespace

// The two column descriptions come from one allocation and are linked through pNextFieldInfo. If
// the container cannot allocate them, no columns are set up.
void setup_directory_container(HWND container) {
  auto* icon_column = static_cast<PFIELDINFO>(PVOIDFROMMR(
      WinSendMsg(container, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(2), MPVOID)));
  if (icon_column == nullptr) {
    message_box("Error creating Directory container!");
    return;
  }
  static char icon_title[] = "Icon";
  static char name_title[] = "Name";
  icon_column->flData = CFA_BITMAPORICON | CFA_CENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR;
  icon_column->flTitle = CFA_FITITLEREADONLY;
  icon_column->pTitleData = icon_title;
  // The container reads the icon handle and the name pointer at these offsets inside each
  // DirectoryRecord.
  icon_column->offStruct = FIELDOFFSET(DirectoryRecord, icon);
  PFIELDINFO name_column = icon_column->pNextFieldInfo;
  name_column->flData = CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR;
  name_column->flTitle = CFA_FITITLEREADONLY;
  name_column->pTitleData = name_title;
  name_column->offStruct = FIELDOFFSET(DirectoryRecord, name);

  CNRINFO info = {};
  info.cb = sizeof info;
  info.flWindowAttr = CV_DETAIL | CV_MINI;
  // The 15 by 15 size applies to the icons of the mini detail view set by CV_MINI.
  info.slBitmapOrIcon.cx = 15;
  info.slBitmapOrIcon.cy = 15;
  WinSendMsg(container, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR | CMA_SLBITMAPORICON));

  FIELDINFOINSERT insert = {};
  insert.cb = sizeof insert;
  insert.pFieldInfoOrder = reinterpret_cast<PFIELDINFO>(CMA_FIRST);
  insert.fInvalidateFieldInfo = FALSE;
  insert.cFieldInfoInsert = 2;
  // Both linked columns are inserted first in one message, which is why cFieldInfoInsert is 2.
  WinSendMsg(container, CM_INSERTDETAILFIELDINFO, MPFROMP(icon_column), MPFROMP(&insert));
}

void fill_directory_container(HWND container) {
  // The new icon is loaded before the clear, and the old one is destroyed only after the records
  // that show it are removed.
  HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, ID_DIRECTORY_ICON);
  char pattern[BROWSE_PATH_SIZE + 2];
  size_t length = strlen(browse_path);
  // A separator is added only when needed: "D:\" gives "D:\*" and "D:\APPS" gives "D:\APPS\*". The
  // two extra buffer bytes hold the "\*".
  snprintf(pattern, sizeof pattern, "%s%s", browse_path,
           length > 0 && browse_path[length - 1] == '\\' ? "*" : "\\*");

  clear_directory_container(container);
  if (directory_icon != NULLHANDLE) WinDestroyPointer(directory_icon);
  directory_icon = icon;

  // The first pass only counts, with no practical limit, so that one CM_ALLOCRECORD can allocate
  // the whole chain.
  int count = each_subdirectory(pattern, 0x7FFFFFFF, [](const char*, int) {});
  if (count == 0) return;  // an empty listing: nothing to ask the container for
  auto* first = static_cast<DirectoryRecord*>(PVOIDFROMMR(
      WinSendMsg(container, CM_ALLOCRECORD, MPFROMLONG(record_extra_bytes), MPFROMLONG(count))));
  if (first == nullptr) {
    message_box("Error populating directory");
    return;
  }
  DirectoryRecord* next = first;
  DirectoryRecord* last = nullptr;
  // The second pass is limited to the allocated count. A directory created between the passes is
  // not shown.
  int filled = each_subdirectory(pattern, count, [&](const char* name, int) {
    if (next == nullptr) return;
    next->icon = icon;
    // Each record owns its copy, which clear_directory_container frees. The icon text, name and
    // text pointers all share it.
    next->name = strdup(name);
    next->core.hptrIcon = icon;
    next->core.hptrMiniIcon = icon;
    next->core.pszIcon = next->name;
    next->core.pszText = next->name;
    next->core.pszName = next->name;
    last = next;
    next = reinterpret_cast<DirectoryRecord*>(next->core.preccNextRecord);
  });
  // Directories that went away between the two searches leave records unused.
  std::vector<PRECORDCORE> unused;
  // Records left behind by a shorter second pass are freed here rather than inserted.
  for (DirectoryRecord* rest = next; rest != nullptr;
       rest = reinterpret_cast<DirectoryRecord*>(rest->core.preccNextRecord))
    unused.push_back(&rest->core);
  if (!unused.empty())
    WinSendMsg(container, CM_FREERECORD, MPFROMP(unused.data()), MPFROMLONG(unused.size()));
  // If nothing was filled, every record has just been freed and nothing is inserted.
  if (last == nullptr) return;
  // The chain is cut after the last filled record, whose successor may already have been freed.
  last->core.preccNextRecord = nullptr;

  RECORDINSERT insert = {};
  insert.cb = sizeof insert;
  insert.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
  insert.pRecordParent = nullptr;
  insert.fInvalidateRecord = TRUE;
  insert.zOrder = CMA_TOP;
  // Only the filled records are inserted, at the end of the list, with a redraw.
  insert.cRecordsInsert = static_cast<ULONG>(filled);
  WinSendMsg(container, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&insert));
}
