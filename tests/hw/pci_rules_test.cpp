// Display class rules and the same-device test on single records.
#include <gtest/gtest.h>

#include "hw/pci.h"

namespace {

// Builds one record with only the fields these rules read. Everything else stays zeroed by the
// value initialisation.
PciDeviceRecord make(uint32_t bus, uint32_t device, uint32_t function, uint16_t vendor,
                     uint16_t device_id, uint8_t base, uint8_t sub, uint16_t command) {
  PciDeviceRecord r{};
  r.record_size = sizeof r;
  // Uses the PCI configuration address layout: bit 31 set, bus from bit 16, device from bit 11,
  // function from bit 8. For example, bus 1, device 4, function 1 gives 0x80000000 | 0x10000 |
  // 0x2000 | 0x100 = 0x80012100.
  r.configuration_address = 0x80000000u | bus << 16 | device << 11 | function << 8;
  r.kind = 2;
  uint8_t* h = r.configuration_header;
  // Header words are stored little-endian as in PCI configuration space, so vendor 0x10DE becomes
  // h[0] = 0xDE and h[1] = 0x10.
  h[0] = vendor & 0xFF, h[1] = vendor >> 8;
  h[2] = device_id & 0xFF, h[3] = device_id >> 8;
  h[4] = command & 0xFF, h[5] = command >> 8;
  // Offset 0x0A holds the subclass and 0x0B the base class, so a (base, sub) pair of 03:00 means
  // display controller, VGA.
  h[0x0A] = sub, h[0x0B] = base;
  return r;
}

TEST(PciRules, DisplayClasses) {
  // In the command word, bit 0 enables I/O decoding and bit 1 memory decoding. The rows expect a
  // display only when both are set; 0x0007 also carries bit 2.
  struct { uint16_t vendor; uint8_t base, sub; uint16_t command; bool display; } cases[] = {
      {0x8086, 0x03, 0x00, 0x0007, true},   // VGA-compatible controller
      {0x8086, 0x03, 0x01, 0x0003, true},   // XGA controller
      {0x8086, 0x00, 0x01, 0x0003, true},   // VGA device from before class codes
      {0x8086, 0x03, 0x02, 0x0003, false},  // 3D controller is not taken
      {0x8086, 0x00, 0x00, 0x0003, false},  // pre-class-code non-VGA device
      {0x3D3D, 0x03, 0x80, 0x0003, true},   // other display: only 3Dlabs ...
      {0x104C, 0x03, 0x80, 0x0003, true},   // ... and Texas Instruments
      {0x10DE, 0x03, 0x80, 0x0003, false},
      {0x8086, 0x03, 0x00, 0x0001, false},  // memory decoding off
      {0x8086, 0x03, 0x00, 0x0002, false},  // I/O decoding off
      {0x8086, 0x03, 0x00, 0x0000, false},
  };
  for (const auto& c : cases) {
    // Only vendor, class and command vary; bus, device, function and device id are the same for
    // every row.
    PciDeviceRecord r = make(0, 2, 0, c.vendor, 0x1234, c.base, c.sub, c.command);
    // The message prints the row in hex, so a failing row can be found in the table.
    EXPECT_EQ(pci_is_display_function(&r), c.display)
        << std::hex << c.vendor << " " << int(c.base) << ":" << int(c.sub) << " cmd " << c.command;
  }
}

TEST(PciRules, SameDevice) {
  // The function already seen, at bus 1, device 4, function 0. Each case asks whether a later
  // record belongs to the same physical device.
  PciDeviceRecord previous = make(1, 4, 0, 0x10DE, 0x1C82, 3, 0, 7);
  struct { PciDeviceRecord next; bool same; const char* what; } cases[] = {
      {make(1, 4, 1, 0x10DE, 0x1C82, 3, 0, 7), true, "mirror on another function number"},
      {make(1, 4, 1, 0x10DE, 0x0FB9, 4, 3, 7), false, "second function with its own device id"},
      {make(1, 5, 0, 0x10DE, 0x1C82, 3, 0, 7), false, "same id in another slot"},
      {make(2, 4, 0, 0x10DE, 0x1C82, 3, 0, 7), false, "same id on another bus"},
      {make(1, 4, 1, 0x1002, 0x1C82, 3, 0, 7), true, "vendor is not compared"},
      {make(7, 9, 3, 0x0000, 0x0000, 0, 0, 0), true, "vendor id 0 (failed reads) never counts"},
  };
  // The record under test comes first and the earlier one second.
  for (const auto& c : cases) EXPECT_EQ(pci_same_device(&c.next, &previous), c.same) << c.what;
}

}  // namespace
