/*
 * Defines the process-wide installer state with its fixed initial contents. Most paths start on
 * drive C until start-up replaces their first character with the boot drive letter, and the setup
 * header fields stay null or 0 until the header is parsed.
 */
#include "core/state.h"

FILE* own_executable_stream = nullptr;
// One letter and its terminator, so %BOOTDRIVE% expands to the bare drive letter.
char boot_drive_letter[2] = "C";
char install_drive_root[4] = "C:\\";
// Start-up changes only the first character, so each path keeps its length and still fits its
// array.
char config_sys_path[16] = "C:\\CONFIG.SYS";
char config_sys_backup_path[16] = "C:\\CONFIG.QVX";
char install_log_path[28] = "C:\\OS2\\INSTALL\\KPINST.LOG";
char user_path[400] = "C:\\QVX";

char* product_name = nullptr;
char* product_version = nullptr;
char* setup_title = nullptr;
char* default_install_drive_root = nullptr;
char* wps_folder_list = nullptr;
char* wps_program_list = nullptr;
char* wps_shadow_list = nullptr;
char* wps_object_list = nullptr;
char* config_sys_triple_list = nullptr;
char* config_sys_pair_list = nullptr;
char* config_sys_add_list = nullptr;
int picture_width = 0;
int picture_height = 0;
int package_count = 0;
char* package_names[MAX_PACKAGES] = {};

int package_archive_offset = 0;
int package_archive_size = 0;
int package_file_count = 0;
int files_done = 0;

int current_page_index = 0;
HWND current_page_window = NULLHANDLE;
int package_selection[MAX_PACKAGES] = {};
int activate_driver_flag = 1;
int express_installation_flag = 1;
int licence_accepted_flag = 0;
int pci_detection_result = -1;
int slider_range = 0;
char initial_destination_directory[400] = "C:\\QVX";

std::atomic<int> installation_state{INSTALL_NOT_STARTED};
int failure_kind = FAILURE_NONE;
int single_file_extraction_flag = 0;
FILE* install_log_stream = nullptr;
int install_log_closed_flag = 0;
int install_log_failed_flag = 0;
int copied_files_removed_flag = 0;

int extraction_error_code = 0;
