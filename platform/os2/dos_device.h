// Control Program: device drivers opened with DosOpen (OEMHLP$, \DEV\DOS$) and
// DosDevIOCtl. The installer opens files through the C runtime; DosOpen here knows the
// machine's devices only and fails with ERROR_OPEN_FAILED for every other name.
#pragma once

#include "platform/os2/types.h"

// DosOpen open flags (what to do when the name exists or not).
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010
// DosOpen open mode: access and sharing.
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
// The action DosOpen took.
#define FILE_EXISTED 0x0001

// Opens a device by name ("OEMHLP$", "\DEV\DOS$"). Extended attributes are not kept:
// the last argument must be null. ERROR_OPEN_FAILED when the machine has no such device
// (OEMHLP$ with [pci] source = none, or a source that cannot be read).
APIRET DosOpen(PCSZ name, PHFILE handle, PULONG action, ULONG size, ULONG attributes,
               ULONG open_flags, ULONG open_mode, PVOID extended_attributes);
APIRET DosClose(HFILE handle);

// Sends a generic IOCtl request to an open device. The length arguments are in/out:
// on entry the sizes of the packets passed, on return the sizes the driver used.
// \DEV\DOS$ category 0xD5 function 0xAB restarts the machine: the request is recorded
// in the machine directory (file "restart-requested") and the process ends with exit
// code 0 as every program does when its machine restarts. The host never restarts.
APIRET DosDevIOCtl(HFILE device, ULONG category, ULONG function, PVOID params,
                   ULONG params_max, PULONG params_len, PVOID data, ULONG data_max,
                   PULONG data_len);

// Categories and functions the installer sends.
#define IOCTL_OEMHLP 0x80
#define OEMHLP_PCI 0x0B            // PCI BIOS services; parameter byte 0 selects:
#define OEMHLP_PCI_QUERY_BIOS 0    //   query the PCI BIOS
#define OEMHLP_PCI_READ_CONFIG 3   //   read configuration space
#define IOCTL_DOS_DEVICE 0xD5
#define DOS_DEVICE_RESTART 0xAB    // restart the machine
