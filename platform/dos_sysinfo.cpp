// DosQuerySysInfo, DosError and DosQueryFSInfo: what the machine tells about itself.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/machine.h"
#include "platform/os2/dos_file.h"

namespace {

// Saturates rather than wraps: any value above 0xFFFFFFFF reads as 0xFFFFFFFF.
ULONG clamp32(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(v); }

// Page count times page size; a sysconf failure gives 0, and 8 GiB of memory reads as 0xFFFFFFFF.
ULONG memory_bytes(int pages_name) {
  long pages = sysconf(pages_name), page = sysconf(_SC_PAGESIZE);
  return pages < 0 || page < 0 ? 0 : clamp32(static_cast<uint64_t>(pages) * static_cast<uint64_t>(page));
}

ULONG sys_value(ULONG index) {
  // Set on the first query, so QSV_MS_COUNT counts from then, not from the start of the process;
  // it wraps after 2^32 ms.
  static const auto started = std::chrono::steady_clock::now();
  switch (index) {
    case QSV_MAX_PATH_LENGTH: return CCHMAXPATH;
    case QSV_MAX_TEXT_SESSIONS:
    case QSV_MAX_PM_SESSIONS:
    case QSV_MAX_VDM_SESSIONS: return 16;
    // One-based drive number: 'C' gives 3.
    case QSV_BOOT_DRIVE: return static_cast<ULONG>(os2::boot_drive() - 'A' + 1);
    case QSV_DYN_PRI_VARIATION: return 1;
    case QSV_MAX_WAIT: return 3;
    case QSV_MIN_SLICE: return 32;
    case QSV_MAX_SLICE: return 248;
    case QSV_PAGE_SIZE: return 4096;
    case QSV_VERSION_MAJOR: return 20;  // OS/2 Warp 4: version 20.40
    case QSV_VERSION_MINOR: return 40;
    case QSV_VERSION_REVISION: return 0;
    case QSV_MS_COUNT:
      return static_cast<ULONG>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started).count() & 0xFFFFFFFFu);
    // The host time in seconds, split into halves of 32 bits.
    case QSV_TIME_LOW: return static_cast<ULONG>(static_cast<uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu);
    case QSV_TIME_HIGH: return static_cast<ULONG>(static_cast<uint64_t>(std::time(nullptr)) >> 32);
    case QSV_TOTPHYSMEM:
    case QSV_TOTRESMEM: return memory_bytes(_SC_PHYS_PAGES);
    case QSV_TOTAVAILMEM:
    case QSV_MAXPRMEM: return memory_bytes(_SC_AVPHYS_PAGES);
    case QSV_MAXSHMEM: return 512u * 1024 * 1024;
    case QSV_TIMER_INTERVAL: return 31;  // tenths of a millisecond
    case QSV_MAX_COMP_LENGTH: return CCHMAXPATHCOMP - 1;
    case QSV_FOREGROUND_FS_SESSION: return 1;
    case QSV_FOREGROUND_PROCESS: return static_cast<ULONG>(getpid());
    // hardware_concurrency may report 0, which reads as 1.
    case QSV_NUMPROCESSORS: return std::max(1u, std::thread::hardware_concurrency());
    // Indexes without a value here read as 0.
    default: return 0;
  }
}

}  // namespace

// Writes one ULONG per index from `first` to `last` inclusive, with values[0] holding `first`. For
// example, indexes 1 to 3 need 12 bytes.
APIRET DosQuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG size) {
  if (first < 1 || last > QSV_MAX || first > last || buffer == nullptr) return ERROR_INVALID_PARAMETER;
  if (size < (last - first + 1) * sizeof(ULONG)) return ERROR_BUFFER_OVERFLOW;
  ULONG* values = static_cast<ULONG*>(buffer);
  for (ULONG i = first; i <= last; ++i) values[i - first] = sys_value(i);
  return NO_ERROR;
}

APIRET DosError(ULONG error) {
  // FERR_DISABLEEXCEPTION is accepted but not stored; only the hard-error bit has an effect.
  if (error & ~static_cast<ULONG>(FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION)) return ERROR_INVALID_PARAMETER;
  os2::set_hard_errors((error & FERR_ENABLEHARDERR) != 0);
  return NO_ERROR;
}

APIRET DosQueryFSInfo(ULONG disk, ULONG level, PVOID buffer, ULONG size) {
  if (level != FSIL_ALLOC) return ERROR_INVALID_LEVEL;
  if (buffer == nullptr || size < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
  // 0 is the current drive; 1 is A, so 26 is Z.
  if (disk == 0) disk = static_cast<ULONG>(os2::current_drive());
  if (disk > 26) return ERROR_INVALID_DRIVE;
  char letter = static_cast<char>('A' + disk - 1);
  auto root = os2::drive_root(letter);
  if (!root) return ERROR_INVALID_DRIVE;
  auto space = os2::drive_space(letter);
  if (!space) return ERROR_NOT_READY;
  // 512-byte sectors, 4 KB allocation units.
  const uint64_t unit = 8 * 512;
  FSALLOCATE* info = static_cast<FSALLOCATE*>(buffer);
  info->idFileSystem = 0;
  info->cSectorUnit = 8;
  info->cbSector = 512;
  // A unit is 4096 bytes, so 10 MB free gives 10485760 / 4096 = 2560 units.
  info->cUnitAvail = clamp32(space->free / unit);
  // A free-space override may exceed the host's size, so the total is never less than the free
  // units.
  info->cUnit = std::max(info->cUnitAvail, clamp32(space->total / unit));
  return NO_ERROR;
}
