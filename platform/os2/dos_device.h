// Control Program: device drivers opened with DosOpen (OEMHLP$, \DEV\DOS$) and
// DosDevIOCtl.
#pragma once

#include "platform/os2/types.h"

// Sends a generic IOCtl request to an open device. The length arguments are in/out:
// on entry the sizes of the packets passed, on return the sizes the driver used.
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
