// A header-only walk over the selected packages: the original sizes of their file
// entries, summed per destination drive.
#include "ace/unpacked_size.h"

#include "ace/ace_reader.h"
#include "ace/extract.h"
#include "core/payload.h"
#include "core/state.h"
#include "core/variables.h"
#include "platform/crt.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The drive an entry lands on: its own for an absolute name, else the install drive
// root's (relative names resolve against it).
char entry_drive(const char* user_dir) {
  char name[ACE_MAX_STORED_NAME + 1];
  unsigned length = ace_header_record.name_length;
  if (length > ACE_MAX_STORED_NAME) length = ACE_MAX_STORED_NAME;
  memcpy(name, ace_header_record.name, length);
  name[length] = '\0';
  char* mapped = replace_all(name, "USERDIR", user_dir);
  char drive = strlen(mapped) > 1 && mapped[1] == ':' ? upper(mapped[0]) : upper(install_drive_root[0]);
  free(mapped);
  return drive;
}

double package_bytes(const char* user_dir, char drive, unsigned long unit) {
  double bytes = 0;
  ace_crc32_init();  // header checks need the table; no extraction may have run yet
  ace_open();
  if (!ace_find_archive()) return 0;
  while (ace_next_header()) {
    const AceHeaderRecord& h = ace_header_record;
    if (h.header_type != ACE_HEADER_FILE || (h.attributes & FILE_DIRECTORY) != 0) continue;
    if (entry_drive(user_dir) != upper(drive)) continue;
    bytes += double((h.original_size + unit - 1) / unit) * double(unit);
  }
  ace_rewind();
  return bytes;
}

}  // namespace

double selected_unpacked_bytes(const char* user_dir, char drive, unsigned long unit) {
  if (unit == 0) unit = 1;
  double bytes = 0;
  for (int i = 0; i < package_count && i < MAX_PACKAGES; i++) {
    if (package_selection[i] != 1) continue;
    if (!locate_package(i)) continue;  // the installation reports the damaged installer
    reset_extraction_state();  // also forgets the reader's buffers: allocate after it
    ace_scratch_buffer = (unsigned char*)malloc(ACE_SCRATCH_BUFFER_SIZE);
    ace_header_buffer = (unsigned char*)malloc(ACE_HEADER_BUFFER_SIZE);
    if (ace_scratch_buffer && ace_header_buffer) bytes += package_bytes(user_dir, drive, unit);
    free(ace_scratch_buffer);
    free(ace_header_buffer);
    ace_scratch_buffer = nullptr;
    ace_header_buffer = nullptr;
  }
  return bytes;
}
