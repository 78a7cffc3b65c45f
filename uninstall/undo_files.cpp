// Undoing one installed file. The machine is looked at before anything is done, so a
// rerun after a kill at any moment finds each file either still to do or done:
//   unchanged since the installation (size and CRC of <FileSum>) -> previous version
//     put back from its backup, or deleted when the installation created it;
//   gone -> previous version put back when there is one;
//   equal to its backup -> put back by an interrupted run, only the backup remains;
//   never completed (no <FileSum>) -> previous version put back when there is one; when
//     the copy of that previous version never completed, the file was never replaced
//     and is left alone (a file is replaced only after its backup is whole);
//   anything else -> changed by the user, kept and listed.
// <FileRestored> is written after a previous version is back and before its backup is
// deleted, so a rerun never takes the restored file for one the user changed.
#include "uninstall/undo_steps.h"

#include "install/file_output.h"
#include "install/install_log.h"
#include "install/text_case.h"
#include "install/file_ops.h"
#include "uninstall/uninstall_outcome.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

bool restored_earlier(const UndoFile& file) {
  for (const std::string& path : uninstall_plan.restored_files)
    if (compare_no_case(path.c_str(), file.path.c_str()) == 0) return true;
  return false;
}

void drop_backup(const UndoFile& file) {
  int error = delete_file(file.backup.c_str());
  if (error != 0) report_failure("%s: the backup of its previous version could not be deleted (%s)", file.backup.c_str(), strerror(error));
}

void put_back(const UndoFile& file) {
  APIRET rc = restore_file(file.backup.c_str(), file.path.c_str());
  if (rc != NO_ERROR) {
    report_failure("%s: its previous version could not be put back from %s (%s)", file.path.c_str(),
                   file.backup.c_str(), rc == ERROR_DISK_FULL ? "the drive is full" : "access denied");
    return;
  }
  install_log_printf("<FileRestored>,%s\r\n", file.path.c_str());
  drop_backup(file);
}

void delete_installed(const UndoFile& file) {
  int error = delete_file(file.path.c_str());
  if (error != 0) {
    report_failure("%s: could not be deleted (%s)", file.path.c_str(), strerror(error));
    return;
  }
  install_log_printf("<FileGone>,%s\r\n", file.path.c_str());
}

bool same_sum(const char* path, unsigned long size, unsigned long crc) {
  unsigned long now_size, now_crc;
  return file_sum(path, now_size, now_crc) && now_size == size && now_crc == crc;
}

// The data of a file that a killed installation was unpacking, beside it under a fixed
// name derived from it.
// So is the start of a backup that a kill cut short.
void delete_temporaries(const UndoFile& file) {
  std::string unpacked = file.path + UNPACK_TEMP_SUFFIX;
  delete_file(unpacked.c_str());
  if (file.backup.empty()) return;
  std::string copied = file.backup + DOSCOPY_TEMP_SUFFIX;
  delete_file(copied.c_str());
}

}  // namespace

void undo_file(const UndoFile& file) {
  const char* path = file.path.c_str();
  delete_temporaries(file);
  bool has_backup = !file.backup.empty() && file_exists(file.backup.c_str());
  if (restored_earlier(file)) {
    if (has_backup) drop_backup(file);
    return;
  }
  if (!file_exists(path)) {
    if (has_backup) put_back(file);
    return;
  }
  if (file.summed && same_sum(path, file.size, file.crc)) {
    if (has_backup) put_back(file);
    else if (!file.backup.empty()) report_failure("%s: its previous version is missing from %s, the installed file is kept", path, file.backup.c_str());
    else delete_installed(file);
    return;
  }
  unsigned long backup_size, backup_crc;
  if (has_backup && file_sum(file.backup.c_str(), backup_size, backup_crc) && same_sum(path, backup_size, backup_crc)) {
    install_log_printf("<FileRestored>,%s\r\n", path);
    drop_backup(file);
    return;
  }
  if (!file.summed && !file.backup.empty()) {
    if (has_backup) put_back(file);
    return;
  }
  install_log_printf("<FileKept>,%s\r\n", path);
  if (!file.summed)
    report_kept("%s: the installation did not complete it, kept", path);
  else if (has_backup)
    report_kept("%s: changed since the installation, kept; its previous version is in %s", path, file.backup.c_str());
  else
    report_kept("%s: changed since the installation, kept", path);
}
