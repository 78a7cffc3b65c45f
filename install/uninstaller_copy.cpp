// The copy is the program image in front of the payload (everything before the setup
// header's marker), written under its name followed by the unpacking suffix and put in
// place whole, as unpacked files are: a kill leaves the fixed temporary name that the
// removal deletes, never a torn QVXUNINS.EXE.
#include "install/uninstaller_copy.h"

#include "core/payload.h"
#include "core/state.h"
#include "core/variables.h"
#include "install/file_backup.h"
#include "install/file_output.h"
#include "install/file_sum.h"
#include "install/install_log.h"
#include "install/write_failure.h"
#include "platform/os2.h"
#include "platform/crt.h"

const char uninstaller_file_name[] = "QVXUNINS.EXE";

namespace {

const char object_title[] = "Uninstall Lumetra Quorvix";
const char object_id[] = "<QVX_UNINSTALL>";

// The size of the stub in front of the payload; 0 when the own file shows no payload.
long program_image_size() {
  char* marker = decode_marker(header_marker_nibbles);
  long size = marker != nullptr && own_executable_stream != nullptr ? find_marker(marker) : -1;
  free(marker);
  return size > 0 ? size : 0;
}

// Copies the first `size` bytes of the own file to a new file `path`; 0 or the errno.
int write_image(const char* path, long size) {
  int handle = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, S_IREAD | S_IWRITE | S_IEXEC);
  if (handle < 0) return errno;
  int error_number = fseek(own_executable_stream, 0, SEEK_SET) == 0 ? 0 : EIO;
  char buffer[16384];
  for (long done = 0; error_number == 0 && done < size;) {
    size_t want = size - done < long(sizeof buffer) ? size_t(size - done) : sizeof buffer;
    if (fread(buffer, 1, want, own_executable_stream) != want) error_number = EIO;
    else if (write(handle, buffer, unsigned(want)) != int(want)) error_number = errno != 0 ? errno : EIO;
    done += long(want);
  }
  if (close(handle) != 0 && error_number == 0) error_number = errno;
  return error_number;
}

bool exists(const char* path) { return access(path, 0) == 0; }

// The object id (fourth field) of the first entry of the folder list, when it has one.
void product_folder(char* out, size_t size) {
  snprintf(out, size, "<WP_DESKTOP>");
  if (wps_folder_list == nullptr || wps_folder_list[0] == '\0') return;
  char* list = expand_variables(wps_folder_list);
  const char* field = list;
  for (int commas = 0; commas < 3 && field != nullptr; commas++) {
    field = strchr(field, ',');
    if (field != nullptr) field++;
  }
  size_t length = field != nullptr ? strcspn(field, ",") : 0;
  if (length > 0 && length < size) snprintf(out, size, "%.*s", int(length), field);
  free(list);
}

}  // namespace

void uninstaller_copy_path(char* out, size_t size) { snprintf(out, size, "%s\\%s", user_path, uninstaller_file_name); }

void place_uninstaller_copy() {
  long image_size = program_image_size();
  if (image_size == 0) return;
  char full[sizeof user_path + sizeof uninstaller_file_name + 1];
  char temporary[sizeof full + sizeof UNPACK_TEMP_SUFFIX];
  uninstaller_copy_path(full, sizeof full);
  snprintf(temporary, sizeof temporary, "%s%s", full, UNPACK_TEMP_SUFFIX);
  create_parent_dirs(full);
  if (installation_state == INSTALL_ABORTED) return;
  // Removing this installation gives an earlier one its copy back.
  if (exists(full) && save_previous_version(full, full) != 0) return;
  if (install_log_printf("<FileInst>,%s\r\n", full) != 0) return;

  remove(temporary);  // one left by a run that was cut short
  int error_number = write_image(temporary, image_size);
  if (error_number != 0) {
    remove(temporary);
    report_write_failure_errno("Could not write file", full, error_number);
    return;
  }
  APIRET rc = DosMoveReplace(temporary, full);
  if (rc != NO_ERROR) {
    remove(temporary);
    report_write_failure("Could not replace file", full, rc);
    return;
  }
  log_file_sum(full);
}

bool describe_uninstaller_object(UninstallerObject* object) {
  uninstaller_copy_path(object->program, sizeof object->program);
  if (!exists(object->program)) return false;
  snprintf(object->title, sizeof object->title, "%s", object_title);
  product_folder(object->location, sizeof object->location);
  snprintf(object->object_id, sizeof object->object_id, "%s", object_id);
  object->icon[0] = object->setup[0] = '\0';
  char* fields[6] = {object->title, object->program, object->icon, object->location, object->object_id, object->setup};
  for (int i = 0; i < 6; i++) object->fields[i] = fields[i];
  return true;
}
