// libFuzzer target: arbitrary bytes as the payload behind the program image, read as
// the setup header and then searched for one package's numbers. The header marker is
// put in front and the package marker behind, so that neither search ends the process
// (a missing marker is the one exit); a marker inside the input is found first.
//
// A message box here would be one of the exits, so the target stands in for the PM
// layer's WinMessageBox and stops there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os2.h"

#include "core/payload.h"
#include "core/state.h"

namespace {

char** const string_fields[] = {
    &product_name,    &product_version, &setup_title,     &default_install_drive_root,
    &wps_folder_list, &wps_program_list, &wps_shadow_list, &wps_object_list,
    &config_sys_triple_list, &config_sys_pair_list, &config_sys_add_list};

// The fields of the previous input, freed so that only this input's allocations count.
void clear_fields() {
  for (char** field : string_fields) {
    free(*field);
    *field = nullptr;
  }
  for (char*& name : package_names) {
    free(name);
    name = nullptr;
  }
}

std::string plain(const char* nibbles) {
  char* text = decode_marker(nibbles);
  std::string result = text;
  free(text);
  return result;
}

}  // namespace

ULONG WinMessageBox(HWND, HWND, PCSZ, PCSZ, ULONG, ULONG) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  int package = size > 0 ? data[0] % MAX_PACKAGES + 1 : 1;
  std::string file = plain(header_marker_nibbles);
  file.append(reinterpret_cast<const char*>(data), size);
  file += plain(package_marker_nibbles) + std::to_string(package);
  FILE* stream = fmemopen(file.data(), file.size(), "rb");
  if (stream == nullptr) return 0;
  own_executable_stream = stream;
  clear_fields();

  int complete = load_setup_header();
  if (complete != 0 && complete != 1) __builtin_trap();
  if (package_count > MAX_PACKAGES) __builtin_trap();

  locate_package(package);
  if (package_archive_offset < 0 || package_archive_offset > (long)file.size()) __builtin_trap();
  if (std::ftell(stream) != package_archive_offset) __builtin_trap();
  std::fclose(stream);
  own_executable_stream = nullptr;
  return 0;
}
