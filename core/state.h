// The installer state: everything that more than one part of the installer reads or
// writes, as plain process-wide values with fixed initial contents. Each field has one
// known writer; see the comments for the few that two threads touch.
#pragma once

#include <atomic>

#include "platform/os2.h"
#include "platform/crt.h"

enum { MAX_PACKAGES = 18 };

// Installation state values.
enum { INSTALL_NOT_STARTED = 0, INSTALL_RUNNING = 1, INSTALL_ABORTED = 2, INSTALL_COMPLETED = 3 };
// Failure kind values.
enum { FAILURE_NONE = 0, FAILURE_ERROR_REPORTED = 1, FAILURE_USER_CANCELLED = 2, FAILURE_WRITE_FAILED = 3 };

// Own file and fixed paths. Start-up replaces the first character of each path with
// the boot drive letter.
extern FILE* own_executable_stream;
extern char boot_drive_letter[2];          // "C"
extern char install_drive_root[4];         // "C:\"
extern char config_sys_path[16];           // "C:\CONFIG.SYS"
extern char config_sys_backup_path[16];    // "C:\CONFIG.QVX"
extern char install_log_path[28];          // "C:\OS2\INSTALL\KPINST.LOG"
extern char user_path[400];                // "C:\QVX"

// Setup header values: written once at start-up, never freed. Strings the header
// lacks stay null, numbers stay 0.
extern char* product_name;                 // field 0
extern char* product_version;              // field 1
extern char* setup_title;                  // field 2
extern char* default_install_drive_root;   // field 3
extern char* wps_folder_list;              // field 4
extern char* wps_program_list;             // field 5
extern char* wps_shadow_list;              // field 6
extern char* wps_object_list;              // field 7
extern char* config_sys_triple_list;       // field 8
extern char* config_sys_pair_list;         // field 9
extern char* config_sys_add_list;          // field 10
extern int picture_width;                  // field 11
extern int picture_height;                 // field 12
extern int package_count;                  // field 13
extern char* package_names[MAX_PACKAGES];  // fields 14 and on

// Package location and progress (the package last located).
extern int package_archive_offset;
extern int package_archive_size;
extern int package_file_count;
extern int files_done;

// Wizard choices and page state.
extern int current_page_index;
extern HWND current_page_window;
extern int package_selection[MAX_PACKAGES];
extern int activate_driver_flag;
extern int express_installation_flag;
extern int licence_accepted_flag;
extern int pci_detection_result;
extern int slider_range;
extern char initial_destination_directory[400];

// Installation control. The installation state is also the abort request: the main
// thread moves it from 1 to 2 while the installation thread reads it before each file,
// without a lock. It is atomic so that this one unsynchronised hand-over is well defined.
extern std::atomic<int> installation_state;
extern int failure_kind;
extern int single_file_extraction_flag;
extern FILE* install_log_stream;
extern int install_log_closed_flag;
// 1 once a record could not be written: the log takes no further records this run.
extern int install_log_failed_flag;
// 1 once the files of a failed or aborted run were removed at the user's request.
extern int copied_files_removed_flag;

// The extraction error code of the archive walk (0 none, 1 memory or dictionary,
// 6 read error, 7 write error, 10 encrypted or unknown method, 255 user break).
extern int extraction_error_code;
