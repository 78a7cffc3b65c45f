// libFuzzer target: an arbitrary response file of an unattended installation, read and
// checked as SETUP /R:C:\QVX.RSP reads it.
#include "fuzz/fuzz_machine.h"

#include <cstdint>
#include <cstring>

#include "wizard/response_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzz::use_temporary_machine();
  fuzz::write_machine_file("C:\\QVX.RSP", data, size);
  ResponseChoices choices;
  char message[1200];
  if (read_response_file("C:\\QVX.RSP", &choices, message, sizeof message) != 0) {
    if (strlen(message) >= sizeof message) __builtin_trap();
  } else if (!choices.accept_license || strlen(choices.destination) >= sizeof choices.destination ||
             strlen(choices.log) >= sizeof choices.log) {
    __builtin_trap();  // an accepted file always accepts the licence and keeps its paths in bounds
  }
  return 0;
}
