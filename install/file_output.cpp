// File output: parent directories, directory entries, the overwrite policy for existing
// files (a Yes/No/All/Cancel prompt when the existing file is newer), the removal of
// read-only files and loaded modules, the new file and its install log lines, and the
// archived time stamp once the data is written.
#include "ace/ace_reader.h"
#include "core/messages.h"
#include "core/state.h"
#include "install/file_output.h"
#include "install/file_backup.h"
#include "install/install_log.h"
#include "install/reserved_names.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

enum { NAME_COPY_SIZE = 1024 };

int newer_file_all_flag = 0;
int overwrite_rule = OVERWRITE_RULE_ASK;
static char prompt_text[1024];

static bool is_absolute(const char* name) { return strlen(name) > 1 && name[1] == ':'; }

static bool path_exists(const char* name) { return access(name, 0) == 0; }

static USHORT date_word(FDATE date) {
  return (USHORT)(date.day | (date.month << 5) | (date.year << 9));
}

static USHORT time_word(FTIME time) {
  return (USHORT)(time.twosecs | (time.minutes << 5) | (time.hours << 11));
}

static FDATE fdate_from(USHORT word) {
  FDATE date;
  date.day = word & 0x1F;
  date.month = (word >> 5) & 0x0F;
  date.year = (word >> 9) & 0x7F;
  return date;
}

static FTIME ftime_from(USHORT word) {
  FTIME time;
  time.twosecs = word & 0x1F;
  time.minutes = (word >> 5) & 0x3F;
  time.hours = (word >> 11) & 0x1F;
  return time;
}

// A DOS date and time as a calendar value. Both stamps of a comparison go through
// here as local standard time, so daylight saving never makes one of them jump.
static time_t dos_stamp_to_time(USHORT date, USHORT time) {
  struct tm broken;
  memset(&broken, 0, sizeof broken);
  broken.tm_mday = date & 0x1F;
  broken.tm_mon = ((date >> 5) & 0x0F) - 1;
  broken.tm_year = (date >> 9) + 80;
  broken.tm_sec = (time & 0x1F) * 2;
  broken.tm_min = (time >> 5) & 0x3F;
  broken.tm_hour = time >> 11;
  broken.tm_isdst = 0;
  return mktime(&broken);
}

// Whether the existing file must be confirmed before it is replaced.
static bool existing_is_newer(const FILESTATUS3& status) {
  time_t existing = dos_stamp_to_time(date_word(status.fdateLastWrite), time_word(status.ftimeLastWrite));
  time_t archived = dos_stamp_to_time((USHORT)(ace_header_record.file_time >> 16),
                                      (USHORT)(ace_header_record.file_time & 0xFFFF));
  return existing == (time_t)-1 || archived == (time_t)-1 || existing > archived;
}

// The fully qualified name of an entry: an absolute name stands alone, a relative one
// is below the install drive root.
static void full_name(const char* name, char* out, size_t size) {
  size_t root_length = strlen(install_drive_root);
  if (is_absolute(name))
    snprintf(out, size, "%s", name);
  else if (root_length > 0 && install_drive_root[root_length - 1] == '\\')
    snprintf(out, size, "%s%s", install_drive_root, name);
  else
    snprintf(out, size, "%s\\%s", install_drive_root, name);
}

// The file being written: its data goes to a temporary beside it under a fixed name,
// which replaces the real name only when complete.
static struct {
  char full[NAME_COPY_SIZE];
  char temporary[NAME_COPY_SIZE + sizeof UNPACK_TEMP_SUFFIX];
  bool replaces;  // an existing file (backed up first) is replaced
} output;

static int ask_newer_file(const char* name) {
  char full[NAME_COPY_SIZE];
  full_name(name, full, sizeof full);
  return ask_overwrite("File \"%s\" has a newer modification time. Overwrite?", full);
}

void create_parent_dirs(const char* name) {
  char copy[NAME_COPY_SIZE];
  strncpy(copy, name, sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';
  char* last = strrchr(copy, '\\');
  if (last == nullptr) return;
  last[1] = '\0';

  for (size_t i = 0; copy[i] != '\0'; i++) {
    if (copy[i] != '\\') continue;
    if (i == 2 && copy[1] == ':') continue;  // a drive root
    if (i == 0) continue;                    // the root of the current drive
    copy[i] = '\0';
    if (!path_exists(copy)) {
      if (mkdir(copy) != 0) {
        extraction_error_code = 7;
        char full[NAME_COPY_SIZE];
        full_name(copy, full, sizeof full);
        report_write_failure_errno("Error while creating directory", full, errno);
        return;  // the directories below it cannot be made either: one message tells it
      }
      if (install_log_full_path("<NewDir>", copy) != 0) {
        rmdir(copy);  // a directory the log cannot name would outlive the removal
        extraction_error_code = 7;
        return;
      }
    }
    copy[i] = '\\';
  }
}

static void create_directory_entry(const char* name, bool existed, const FILESTATUS3& status) {
  if (!existed) {
    if (mkdir(name) != 0)
      install_error_box("Could not create directory %s.", name);
    else
      install_log_full_path("<NewDir>", name);
  } else if (!(status.attrFile & FILE_DIRECTORY)) {
    install_error_box("Could not create directory %s.", name);
  }
}

void report_output_write_failure(int error_number) {
  report_write_failure_errno("Could not write file", output.full, error_number);
}

int create_output_file(const char* name, int attributes) {
  if (!single_file_extraction_flag && !entry_name_allowed(name)) {
    extraction_error_code = 7;
    return -1;
  }
  // One query answers whether the name exists, what it is and, when it does not exist,
  // whether its parent directories do (a missing file, not a missing path): most
  // entries go into directories that are there already, and the ancestors are then not
  // checked one by one.
  FILESTATUS3 status;
  memset(&status, 0, sizeof status);
  APIRET found = DosQueryPathInfo(name, FIL_STANDARD, &status, sizeof status);
  bool existed = found == NO_ERROR;
  if (!existed && found != ERROR_FILE_NOT_FOUND) create_parent_dirs(name);
  if (extraction_error_code != 0) return -1;

  if (attributes & FILE_DIRECTORY) {
    create_directory_entry(name, existed, status);
    return -1;  // a directory entry has no data
  }

  if (existed && overwrite_rule == OVERWRITE_RULE_NEVER) {
    char kept[NAME_COPY_SIZE + 64];
    snprintf(kept, sizeof kept, "File \"%s\" exists and is kept.", name);
    if (box_report != nullptr) box_report(kept, "Keep");
    return -1;
  }
  if (existed) {
    if (!newer_file_all_flag && existing_is_newer(status)) {
      switch (ask_newer_file(name)) {
        case OVERWRITE_YES:
          break;
        case OVERWRITE_ALL:
          newer_file_all_flag = 1;
          break;
        case OVERWRITE_CANCEL:
          extraction_error_code = 255;
          return -1;
        default:
          return -1;
      }
    }
    // A file entry whose name is an empty directory: the directory goes.
    if (status.attrFile & FILE_DIRECTORY) {
      if (rmdir(name) != 0) {
        install_error_box("Could not delete file or directory: \"%s\" Access denied.", name);
        return -1;
      }
      existed = false;
    }
  }

  full_name(name, output.full, sizeof output.full);
  snprintf(output.temporary, sizeof output.temporary, "%s%s", output.full, UNPACK_TEMP_SUFFIX);
  output.replaces = existed;
  if (existed && !single_file_extraction_flag && save_previous_version(name, output.full) != 0) {
    extraction_error_code = 7;
    return -1;
  }

  // The file is named in the log before it exists, so that a crash or kill of the
  // process can never leave a created file that the log does not name.
  if (!single_file_extraction_flag && install_log_printf("<FileInst>,%s\r\n", output.full) != 0) {
    extraction_error_code = 7;
    return -1;
  }

  remove(output.temporary);  // one left by a run that was cut short
  int handle = open(output.temporary, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, S_IREAD | S_IWRITE | S_IEXEC);
  if (handle < 0) {
    report_write_failure_errno("Could not create destination file", output.full, errno);
    extraction_error_code = 7;
  }
  return handle;
}

// Puts the complete temporary in place of the real name. A file that is replaced loses
// its read-only attribute or its loaded module's hold first (its backup keeps both).
static APIRET replace_with_temporary() {
  if (output.replaces) {
    FILESTATUS3 status;
    if (DosQueryPathInfo(output.full, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
        (status.attrFile & FILE_READONLY)) {
      status.attrFile = FILE_NORMAL;
      DosSetPathInfo(output.full, FIL_STANDARD, &status, sizeof status, 0);
    }
    DosReplaceModule(output.full, nullptr, nullptr);
  }
  return DosMoveReplace(output.temporary, output.full);
}

void finish_output_file(unsigned long size, unsigned long crc) {
  if (extraction_error_code != 0) {
    remove(output.temporary);
    return;
  }
  // The temporary was made by this run as a plain file: only its stamp is set.
  FILESTATUS3 status;
  memset(&status, 0, sizeof status);
  status.attrFile = FILE_NORMAL;
  FDATE date = fdate_from((USHORT)(ace_header_record.file_time >> 16));
  FTIME time = ftime_from((USHORT)(ace_header_record.file_time & 0xFFFF));
  status.fdateCreation = status.fdateLastAccess = status.fdateLastWrite = date;
  status.ftimeCreation = status.ftimeLastAccess = status.ftimeLastWrite = time;
  DosSetPathInfo(output.temporary, FIL_STANDARD, &status, sizeof status, 0);
  APIRET rc = replace_with_temporary();
  if (rc != NO_ERROR) {
    remove(output.temporary);
    report_write_failure("Could not replace file", output.full, rc);
    extraction_error_code = 7;
    return;
  }
  if (!single_file_extraction_flag) install_log_printf("<FileSum>,%lu,%08lX,%s\r\n", size, crc, output.full);
}

int ask_overwrite(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(prompt_text, sizeof prompt_text, format, args);
  va_end(args);
  if (overwrite_rule == OVERWRITE_RULE_KEEP_NEWER || overwrite_rule == OVERWRITE_RULE_ALWAYS) {
    bool replace = overwrite_rule == OVERWRITE_RULE_ALWAYS;
    if (box_report != nullptr) box_report(prompt_text, replace ? "All" : "No");
    return replace ? OVERWRITE_ALL : OVERWRITE_NO;
  }
  return (int)WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, overwrite_dlg_proc, NULLHANDLE, DLG_OVERWRITE, nullptr);
}

MRESULT overwrite_dlg_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      WinSetWindowText(hwnd, setup_title);
      WinEnableControl(current_page_window, DID_EXIT_INSTALLATION, FALSE);
      WinSetDlgItemText(hwnd, DID_OVERWRITE_TEXT, prompt_text);
      SWP page;
      memset(&page, 0, sizeof page);
      WinQueryWindowPos(current_page_window, &page);
      WinSetWindowPos(hwnd, HWND_TOP, page.x + 30, page.y + 30, 0, 0, SWP_MOVE | SWP_ZORDER);
      return 0;
    }
    case WM_COMMAND:
      WinEnableControl(current_page_window, DID_EXIT_INSTALLATION, TRUE);
      switch (SHORT1FROMMP(mp1)) {
        case DID_OVERWRITE_YES:
          WinDismissDlg(hwnd, OVERWRITE_YES);
          break;
        case DID_OVERWRITE_NO:
          WinDismissDlg(hwnd, OVERWRITE_NO);
          break;
        case DID_OVERWRITE_ALL:
          WinDismissDlg(hwnd, OVERWRITE_ALL);
          break;
        case DID_OVERWRITE_CANCEL:
          installation_state = INSTALL_ABORTED;
          failure_kind = FAILURE_USER_CANCELLED;
          WinDismissDlg(hwnd, OVERWRITE_CANCEL);
          break;
      }
      return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
