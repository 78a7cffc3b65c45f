// libFuzzer target: an arbitrary driver table, looked up for a device. The first four
// bytes of the input are the vendor and device id asked for, the rest is the table.
#include "fuzz/fuzz_machine.h"

#include <cstdint>
#include <cstring>

#include "hw/pci.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 4) return 0;
  fuzz::use_temporary_machine();
  fuzz::write_machine_file("C:\\QVX\\DRIVER.TAB", data + 4, size - 4);
  PciDeviceRecord record{};
  record.record_size = sizeof record;
  record.kind = 2;
  std::memcpy(record.configuration_header, data, 4);  // vendor id, device id
  int status_flag = -1;
  int found = driver_table_lookup(&record, "C:\\QVX\\DRIVER.TAB", &status_flag);
  if (found != 0 && found != 1) __builtin_trap();
  if (found == 1 && status_flag != 0 && status_flag != 1) __builtin_trap();
  return 0;
}
