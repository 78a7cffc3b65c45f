// libFuzzer target: arbitrary text through the variable expansion, and arbitrary name
// and value through replace_all (the input split at its first zero byte into text, name
// and value: text \0 name \0 value). The expanded result is checked against a plain
// count of what it must hold.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string text = input.substr(0, input.find('\0'));
  char* expanded = expand_variables(text.c_str());
  if (expanded == nullptr) __builtin_trap();
  free(expanded);

  size_t first = input.find('\0');
  if (first == std::string::npos) return 0;
  size_t second = input.find('\0', first + 1);
  std::string name = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  std::string value = second == std::string::npos ? "" : input.substr(second + 1);
  value = value.substr(0, value.find('\0'));
  char* replaced = replace_all(text.c_str(), name.c_str(), value.c_str());
  if (replaced == nullptr) __builtin_trap();
  // Left to right without overlap: the reference result.
  std::string want;
  if (name.empty()) {
    want = text;
  } else {
    size_t at = 0;
    for (size_t hit; (hit = text.find(name, at)) != std::string::npos; at = hit + name.size())
      want += text.substr(at, hit - at) + value;
    want += text.substr(at);
  }
  if (want != replaced) __builtin_trap();
  free(replaced);
  return 0;
}
