// The extraction driver: one walk over a located package archive. For each file entry
// it reports progress, maps "USERDIR" to the user path, lets file output open the
// destination, decodes the entry into it, tests the data CRC and has the file stamped.
#include <cstdint>

#include "ace/ace_reader.h"
#include "ace/decompressor.h"
#include "ace/extract.h"
#include "core/messages.h"
#include "core/payload.h"
#include "core/startup.h"
#include "core/state.h"
#include "core/variables.h"
#include "install/file_output.h"
#include "install/text_case.h"
#include "platform/os2.h"
#include "platform/crt.h"

// Entries are decoded straight into this block, a piece at a time.
enum { OUTPUT_BLOCK_SIZE = DEC_PIECE_CAPACITY };

static const char archive_name[] = "installer";

// The driver's state, as the decoder keeps its own in one place: the output block (one of
// the four buffers of a walk) and the current entry's destination path.
static struct {
  unsigned char* output_block;
  char destination_path[DESTINATION_PATH_MAX + 1];
} driver;

static char boot_root[16];  // the boot drive's root, made current for the wizard's files

// The interrupt handler only raises a flag: the user break itself (error code 255 and
// its message) is taken on the extracting thread, where a message box may be shown.
static volatile std::sig_atomic_t user_break_requested = 0;

static void user_break_handler(int) {
  user_break_requested = 1;
  signal(SIGINT, user_break_handler);
}

static void take_user_break() {
  if (!user_break_requested) return;
  user_break_requested = 0;
  extraction_error_code = 255;
  install_error_box("\nUser break\n");
}

void reset_extraction_state() {
  ace_reset_state();
  dec_reset_state();
  driver.output_block = nullptr;
  extraction_error_code = 0;
}

// The entry's name with every "USERDIR" replaced by the user path. Returns false when
// the result does not fit the destination path storage.
static bool build_destination_path() {
  char name[ACE_MAX_STORED_NAME + 1];
  unsigned length = ace_header_record.name_length;
  if (length > ACE_MAX_STORED_NAME) length = ACE_MAX_STORED_NAME;
  memcpy(name, ace_header_record.name, length);
  name[length] = '\0';  // a NUL inside the name ends it early

  char* mapped = replace_all(name, "USERDIR", user_path);
  bool fits = strlen(mapped) <= DESTINATION_PATH_MAX;
  if (fits) {
    strcpy(driver.destination_path, mapped);
  } else {
    memcpy(driver.destination_path, mapped, DESTINATION_PATH_MAX);
    driver.destination_path[DESTINATION_PATH_MAX] = '\0';
  }
  free(mapped);
  return fits;
}

// A user break or a file that could not be written has told its story already: the
// data was not all decoded, so its CRC says nothing about the installer.
static void test_data_crc() {
  if (dec_data_crc != ace_header_record.data_crc && extraction_error_code != 255 && extraction_error_code != 7)
    install_error_box("CRC check error!");
}

unsigned long write_entry(int handle) {
  unsigned long written = 0;
  if (extraction_error_code == 0) {
    unsigned n = dec_read_into(driver.output_block, OUTPUT_BLOCK_SIZE);
    while (n != 0) {
      if (write(handle, driver.output_block, n) != (int)n) {
        report_output_write_failure(errno);
        extraction_error_code = 7;
      }
      written += n;
      take_user_break();
      if (extraction_error_code != 0) break;
      n = dec_read_into(driver.output_block, OUTPUT_BLOCK_SIZE);
    }
  }
  test_data_crc();
  return written;
}

void verify_entry() {
  while (extraction_error_code == 0 && dec_read_into(driver.output_block, OUTPUT_BLOCK_SIZE) != 0)
    take_user_break();
  test_data_crc();
}

static void extract_file_entry(const char* entry_name) {
  bool fits = build_destination_path();
  if (entry_name != nullptr) {
    if (!fits || compare_no_case(driver.destination_path, entry_name) != 0) return;
  } else if (!fits) {
    // A cut path would name another file: the entry is refused, and the error stops
    // the installation before the next file.
    install_error_box("Could not create destination file \"%s\".", driver.destination_path);
    return;
  }

  dec_begin_file();
  if (extraction_error_code != 0) return;

  int handle = create_output_file(driver.destination_path, ace_header_record.attributes & 0xFF);
  if (handle >= 0) {
    unsigned long size = write_entry(handle);
    if (close(handle) != 0 && extraction_error_code == 0) {
      report_output_write_failure(errno);
      extraction_error_code = 7;
    }
    // The register of the archive format is never complemented; the logged sum is.
    finish_output_file(size, ~dec_data_crc & 0xFFFFFFFFul);
  } else if (ace_archive_state.solid) {
    verify_entry();  // keeps the dictionary in step for the entries that follow
  }
}

static void walk_entries(const char* entry_name) {
  while (extraction_error_code == 0 && ace_next_header()) {
    if (ace_header_record.header_type != ACE_HEADER_FILE) continue;
    take_user_break();
    if (installation_state == INSTALL_ABORTED) return;
    files_done++;
    WinSendMsg(current_page_window, WM_USER, 0, 0);
    extract_file_entry(entry_name);
  }
}

void extract_package(const char* entry_name) {
  driver.output_block = (unsigned char*)malloc(OUTPUT_BLOCK_SIZE);
  dec_bit_buffer = (std::uint32_t*)malloc(DEC_BIT_BUFFER_WORDS * sizeof(std::uint32_t));
  ace_scratch_buffer = (unsigned char*)malloc(ACE_SCRATCH_BUFFER_SIZE);
  ace_header_buffer = (unsigned char*)malloc(ACE_HEADER_BUFFER_SIZE);

  if (driver.output_block && dec_bit_buffer && ace_scratch_buffer && ace_header_buffer) {
    ace_crc32_init();
    dec_init();
    signal(SIGINT, user_break_handler);

    ace_open();
    if (!ace_find_archive()) {
      install_error_box("\nInvalid archive file: %s\n", archive_name);
    } else if (ace_archive_state.volume_number == 0) {
      walk_entries(entry_name);
    }
    ace_rewind();
  } else {
    extraction_error_code = 1;
  }

  free(driver.output_block);
  free(dec_bit_buffer);
  free(ace_scratch_buffer);
  free(ace_header_buffer);
  driver.output_block = nullptr;
  dec_bit_buffer = nullptr;
  ace_scratch_buffer = nullptr;
  ace_header_buffer = nullptr;
  dec_release();
}

void change_to_boot_root() {
  char* expanded = expand_variables("%BOOTDRIVE%:\\");
  strncpy(boot_root, expanded, sizeof boot_root - 1);
  boot_root[sizeof boot_root - 1] = '\0';
  free(expanded);
  size_t length = strlen(boot_root);
  if (length > 3 && boot_root[length - 1] == '\\') boot_root[length - 1] = '\0';
  for (char* p = boot_root; *p; p++) *p = (char)toupper((unsigned char)*p);
  change_directory(boot_root);
}

void extract_wizard_file(const char* name) {
  single_file_extraction_flag = 1;
  change_to_boot_root();
  remove(name);
  // Without package 0 the wizard cannot show its pages: the program ends as at start-up
  // (this runs on the wizard's own thread, before any installation).
  if (!locate_package(0)) exit(2);
  reset_extraction_state();
  extract_package(name);
  single_file_extraction_flag = 0;
}
