// libFuzzer target: an arbitrary install log, searched for the directory of the last
// installation. The result must always be a terminated string that fits its buffer.
#include "fuzz/fuzz_machine.h"

#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "wizard/probes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::use_temporary_machine();
  fuzz::write_machine_file(install_log_path, data, size);
  strcpy(initial_destination_directory, "C:\\QVX");
  char* directory = find_previous_install_dir();
  if (directory != initial_destination_directory) __builtin_trap();
  if (memchr(directory, '\0', sizeof initial_destination_directory) == nullptr) __builtin_trap();
  return 0;
}
