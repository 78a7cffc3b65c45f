// The driver module probe and the restart through the DOS device.
#include "wizard/probes.h"
#include "platform/os2.h"

int driver_module_loaded() {
  HMODULE module;
  return DosQueryModuleHandle("QVXPMI.DLL", &module) == NO_ERROR ? 1 : 0;
}

void reboot_system() {
  HFILE device;
  ULONG action;
  if (DosOpen("\\DEV\\DOS$", &device, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return;
  // No file-system shutdown comes first; the return code is of no use, as a successful
  // request does not return.
  DosDevIOCtl(device, IOCTL_DOS_DEVICE, DOS_DEVICE_RESTART, nullptr, 0, nullptr, nullptr, 0, nullptr);
  DosClose(device);
}
