// Character devices of the emulated machine (OEMHLP$, \DEV\DOS$). DosOpen and DosClose
// hand device names and device handles to these; DosDevIOCtl talks to them.
// Platform-internal.
#pragma once

#include "platform/os2/types.h"

namespace os2 {

// True when the name is a device of the machine ("OEMHLP$", "\DEV\OEMHLP$",
// "\DEV\DOS$", any letter case), whether or not the device is present.
bool is_device_name(const char* name);

// Opens a device. ERROR_FILE_NOT_FOUND when the machine has no such driver
// (for OEMHLP$: [pci] source = none, or a source that cannot be read).
APIRET device_open(const char* name, HFILE* handle);

// True for handles that device_open gave out and that are still open.
bool is_device_handle(HFILE handle);

APIRET device_close(HFILE handle);

}  // namespace os2
