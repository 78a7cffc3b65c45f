// libFuzzer target: an arbitrary CONFIG.SYS edited by arbitrary rules. The input is
// add lines (field 10) \0 SET rules (field 8) \0 list rules (field 9) \0 CONFIG.SYS,
// the file being all the rest (zero bytes included). The changes go to a scratch log.
#include "fuzz/fuzz_machine.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/state.h"
#include "install/config_sys.h"

namespace {

// Takes the text up to the next zero byte (or the end) off the front of `rest`.
std::string take_field(std::string& rest) {
  size_t end = rest.find('\0');
  std::string field = rest.substr(0, end);
  rest.erase(0, end == std::string::npos ? rest.size() : end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::use_temporary_machine();
  install_log_stream = fuzz::scratch_log();
  std::string config(reinterpret_cast<const char*>(data), size);
  std::string add = take_field(config);
  std::string set = take_field(config);
  std::string list = take_field(config);
  fuzz::write_machine_file(config_sys_path, reinterpret_cast<const std::uint8_t*>(config.data()),
                           config.size());
  config_sys_add_list = add.data();
  config_sys_triple_list = set.data();
  config_sys_pair_list = list.data();
  edit_config_sys();
  config_sys_add_list = config_sys_triple_list = config_sys_pair_list = nullptr;
  return 0;
}
