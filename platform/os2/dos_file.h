// Control Program: file system, system information, current drive and directory,
// modules.
#pragma once

#include "platform/os2/types.h"

#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

// DosQuerySysInfo indexes (each value is one ULONG).
#define QSV_MAX_PATH_LENGTH 1
#define QSV_MAX_TEXT_SESSIONS 2
#define QSV_MAX_PM_SESSIONS 3
#define QSV_MAX_VDM_SESSIONS 4
#define QSV_BOOT_DRIVE 5
#define QSV_DYN_PRI_VARIATION 6
#define QSV_MAX_WAIT 7
#define QSV_MIN_SLICE 8
#define QSV_MAX_SLICE 9
#define QSV_PAGE_SIZE 10
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_VERSION_REVISION 13
#define QSV_MS_COUNT 14
#define QSV_TIME_LOW 15
#define QSV_TIME_HIGH 16
#define QSV_TOTPHYSMEM 17
#define QSV_TOTRESMEM 18
#define QSV_TOTAVAILMEM 19
#define QSV_MAXPRMEM 20
#define QSV_MAXSHMEM 21
#define QSV_TIMER_INTERVAL 22
#define QSV_MAX_COMP_LENGTH 23
#define QSV_FOREGROUND_FS_SESSION 24
#define QSV_FOREGROUND_PROCESS 25
#define QSV_NUMPROCESSORS 26
#define QSV_MAX QSV_NUMPROCESSORS
APIRET DosQuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG size);

// DosError flags.
#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001
#define FERR_ENABLEEXCEPTION 0x0000
#define FERR_DISABLEEXCEPTION 0x0002
APIRET DosError(ULONG error);

// DosQueryFSInfo level 1. Drive 0 is the current drive, 1 = A.
#define FSIL_ALLOC 1
typedef struct _FSALLOCATE {
  ULONG idFileSystem;
  ULONG cSectorUnit;
  ULONG cUnit;
  ULONG cUnitAvail;
  USHORT cbSector;
} FSALLOCATE;
typedef FSALLOCATE* PFSALLOCATE;
APIRET DosQueryFSInfo(ULONG disk, ULONG level, PVOID buffer, ULONG size);

APIRET DosSetDefaultDisk(ULONG disk);
APIRET DosSetCurrentDir(PCSZ dir);

// Extended attributes are not kept; the EAOP2 argument must be null.
typedef struct _EAOP2 {
  PVOID fpGEA2List;
  PVOID fpFEA2List;
  ULONG oError;
} EAOP2;
typedef EAOP2* PEAOP2;
APIRET DosCreateDir(PCSZ dir, PEAOP2 eaop);

// DosCopy options.
#define DCPY_EXISTING 0x0001  // replace an existing target
#define DCPY_APPEND 0x0002    // append to an existing target
#define DCPY_FAILEAS 0x0004   // fail when extended attributes cannot be copied
// A copy is written beside its target under the target's name followed by this suffix
// and renamed into place when complete; a copy cut short leaves that file, which the
// next copy to the same target replaces.
#define DOSCOPY_TEMP_SUFFIX "~CPY"
APIRET DosCopy(PCSZ source, PCSZ target, ULONG options);

// Moves a file to a new name on the same drive in one step, replacing a file of that
// name (not a read-only one, nor one a loaded module holds: ERROR_ACCESS_DENIED). Our
// platform's call, for writing a file beside its target and putting it in place whole:
// OS/2's DosMove never replaces.
APIRET DosMoveReplace(PCSZ source, PCSZ target);

// File attributes.
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020
// Search attributes an entry must have (DosFindFirst).
#define MUST_HAVE_READONLY 0x0100
#define MUST_HAVE_HIDDEN 0x0200
#define MUST_HAVE_SYSTEM 0x0400
#define MUST_HAVE_DIRECTORY 0x1000
#define MUST_HAVE_ARCHIVED 0x2000

// Dates and times of files, in local time: the DOS date and time words.
typedef struct _FDATE {
  USHORT day : 5;    // 1..31
  USHORT month : 4;  // 1..12
  USHORT year : 7;   // years since 1980
} FDATE;
typedef FDATE* PFDATE;
typedef struct _FTIME {
  USHORT twosecs : 5;  // seconds / 2
  USHORT minutes : 6;
  USHORT hours : 5;
} FTIME;
typedef FTIME* PFTIME;

// Information levels.
#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYFULLNAME 5

typedef struct _FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3;
typedef FILESTATUS3* PFILESTATUS3;

// FIL_STANDARD fills a FILESTATUS3, FIL_QUERYFULLNAME the fully qualified name.
APIRET DosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size);
// FIL_STANDARD: a date and time pair of zeros leaves that stamp as it is.
#define DSPI_WRTTHRU 0x0010
APIRET DosSetPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG size, ULONG options);

// Directory search.
#define HDIR_SYSTEM 1
#define HDIR_CREATE ((HDIR)-1)
typedef struct _FILEFINDBUF3 {
  ULONG oNextEntryOffset;  // offset of the next entry in the buffer, 0 for the last
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3;
typedef FILEFINDBUF3* PFILEFINDBUF3;
APIRET DosFindFirst(PCSZ file_pattern, PHDIR dir, ULONG attributes, PVOID buffer, ULONG size, PULONG count,
                    ULONG level);
APIRET DosFindNext(HDIR dir, PVOID buffer, ULONG size, PULONG count);
APIRET DosFindClose(HDIR dir);

// Modules.
APIRET DosQueryModuleHandle(PCSZ name, PHMODULE module);
// Releases the file of a loaded module so that it can be replaced; with a new module
// the file is replaced by it, with a backup name the old file is copied there first.
APIRET DosReplaceModule(PCSZ old_module, PCSZ new_module, PCSZ backup_module);
