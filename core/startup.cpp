#include "core/startup.h"

#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

char driver_marker_path[36] = "C:\\OS2\\DRIVERS\\VORTANE\\GRAPHICS.QVD";

void set_install_drive_root(const char* root) {
  // Only a drive root fits; whatever follows "X:\" would be cut off anyway, and the
  // drive letter is the boot drive's, so a longer value is cut rather than refused.
  snprintf(install_drive_root, sizeof install_drive_root, "%s", root);
}

void query_boot_drive() {
  ULONG values[QSV_MAX_COMP_LENGTH] = {};
  APIRET rc = DosQuerySysInfo(QSV_MAX_PATH_LENGTH, QSV_MAX_COMP_LENGTH, values, sizeof values);
  ULONG drive = values[QSV_BOOT_DRIVE - QSV_MAX_PATH_LENGTH];
  // Without a sensible answer the paths keep their C.
  if (rc != NO_ERROR || drive < 1 || drive > 26) return;
  char letter = char(64 + drive);
  config_sys_path[0] = letter;
  config_sys_backup_path[0] = letter;
  install_log_path[0] = letter;
  driver_marker_path[0] = letter;
  install_drive_root[0] = letter;
  boot_drive_letter[0] = letter;
}

ULONG free_megabytes(ULONG drive) {
  FSALLOCATE info = {};
  DosError(FERR_DISABLEHARDERR);
  APIRET rc = DosQueryFSInfo(drive, FSIL_ALLOC, &info, sizeof info);
  DosError(FERR_ENABLEHARDERR);
  if (rc != NO_ERROR) return 0;
  // In floating point: the product of the three counts overflows 32 bits on large drives.
  double megabytes = double(info.cUnitAvail) * double(info.cSectorUnit) * double(info.cbSector) /
                     1048576.0;
  return megabytes >= 4294967295.0 ? 0xFFFFFFFFUL : ULONG(megabytes);
}

void change_directory(const char* path) {
  DosSetDefaultDisk(ULONG(path[0] - 64));
  DosSetCurrentDir(path);
}
