// The modules the machine counts as loaded ([modules] loaded) and the files they hold.
#include <cctype>

#include "platform/machine.h"
#include "platform/machine_state.h"

namespace os2 {
namespace {

// A handle is the module's list index plus this, so 0 stays free to mean "not found": the third
// module gets 0x102.
const unsigned long first_module_handle = 0x100;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

unsigned long module_handle(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  std::string wanted = upper(name);
  // Any '\', '/' or ':' marks a path, which is resolved to its full OS/2 form before it is
  // compared.
  bool is_path = wanted.find_first_of("\\/:") != std::string::npos;
  std::string full;
  if (is_path) {
    auto f = full_os2_path(name);
    if (!f) return 0;
    full = upper(*f);
  }
  std::lock_guard<std::mutex> lock(detail::machine_mutex());
  const auto& modules = detail::machine().modules;
  for (size_t i = 0; i < modules.size(); ++i) {
    const detail::Module& m = modules[i];
    // A module loaded by bare name has no file, so a path matches it by its last component. A bare
    // name matches with or without ".DLL": "doscalls" matches "DOSCALLS.DLL".
    bool match = is_path ? (m.file.empty() ? full.substr(full.find_last_of('\\') + 1) == m.name : full == m.file)
                         : (wanted == m.name || wanted + ".DLL" == m.name);
    if (match) return first_module_handle + i;
  }
  return 0;
}

bool module_holds_file(const std::string& full_os2) {
  std::string file = upper(full_os2);
  std::lock_guard<std::mutex> lock(detail::machine_mutex());
  for (const auto& m : detail::machine().modules)
    if (m.holds_file && m.file == file) return true;
  return false;
}

// Clears the hold on every matching module but keeps each one listed, so handles do not shift.
// Returns whether any hold was cleared.
bool release_module_file(const std::string& full_os2) {
  std::string file = upper(full_os2);
  bool released = false;
  std::lock_guard<std::mutex> lock(detail::machine_mutex());
  for (auto& m : detail::machine().modules) {
    if (m.holds_file && m.file == file) {
      m.holds_file = false;
      released = true;
    }
  }
  return released;
}

}  // namespace os2
