// libFuzzer target: an arbitrary CONFIG.SYS edited by arbitrary rules. The input is
// split at its zero bytes: CONFIG.SYS \0 add lines (field 10) \0 SET rules (field 8)
// \0 list rules (field 9). The changes are logged to a scratch log.
#include "fuzz/fuzz_machine.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/state.h"
#include "install/config_sys.h"

namespace {

// The part `index` of the input split at zero bytes, empty when there are fewer parts.
std::string part(const std::string& input, int index) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    start = input.find('\0', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return input.substr(start, input.find('\0', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::use_temporary_machine();
  install_log_stream = fuzz::scratch_log();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string config = part(input, 0);
  std::string add = part(input, 1), set = part(input, 2), list = part(input, 3);
  fuzz::write_machine_file(config_sys_path, reinterpret_cast<const std::uint8_t*>(config.data()),
                           config.size());
  config_sys_add_list = add.data();
  config_sys_triple_list = set.data();
  config_sys_pair_list = list.data();
  edit_config_sys();
  config_sys_add_list = config_sys_triple_list = config_sys_pair_list = nullptr;
  return 0;
}
