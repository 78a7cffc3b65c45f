// Control Program: file system, system information, current drive and directory,
// modules. (Grown area by area as the installer needs calls.)
#pragma once

#include "platform/os2/types.h"

// DosQuerySysInfo indexes.
#define QSV_MAX_PATH_LENGTH 1
#define QSV_BOOT_DRIVE 5
#define QSV_MAX_COMP_LENGTH 23
APIRET DosQuerySysInfo(ULONG first, ULONG last, PVOID buffer, ULONG size);

// DosError flags.
#define FERR_DISABLEHARDERR 0x0000
#define FERR_ENABLEHARDERR 0x0001
#define FERR_ENABLEEXCEPTION 0x0000
#define FERR_DISABLEEXCEPTION 0x0002
APIRET DosError(ULONG error);

// DosQueryFSInfo level 1.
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
