// Enumeration through OEMHLP$ over the machine's PCI bus, and the detection results.
#include <gtest/gtest.h>

#include "hw/pci.h"
#include "test_machine.h"

namespace {

// 8086:0162 is listed with status 0, 1013:00B8 with status 1; 1002:6779 is absent.
const char* supported_table =
    "; status vendor:device driver ; chip\r\n"
    "0 8086:0162 i915.drv ; Intel HD 4000\r\n"
    "1 1013:00B8 vesa.drv ; Cirrus GD5446\r\n"
    "0 3D3D:0009 perm.drv ; Permedia 2\r\n"
    "0 10DE:1C82 nv.drv ; GeForce GTX 1050 Ti\r\n";

// Results as the cases show: 0 for a device listed with status 0, -1 for status 1, -2 when not
// listed or the table is missing, -3 when no usable display is found.
int detect() {
  hwtest::put_file("driver.tab", supported_table);
  char arg0[] = "install", arg1[] = "C:\\driver.tab";
  char* argv[] = {arg0, arg1, nullptr};
  return pci_detect_display(2, argv);
}

// Device id of the display pci_find_display picks, or 0 when it finds none.
uint16_t chosen_device() {
  PciDeviceRecord* r = pci_find_display();
  return r ? pci_device_id(r) : 0;
}

// The eight identical functions of device 2 count once and the unreadable function is skipped,
// leaving 00:00.0, 00:02.0, 01:00.0 and 01:00.1. With no storage the call returns only the count.
TEST(PciEnumerate, CountsDistinctFunctionsInOrder) {
  hwtest::set_pci_bus(
      "00:00.0 vendor=8086 device=0D57 class=0600 command=0006\n"
      // A single-function device that answers the same on all eight function numbers.
      "00:02.0 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:02.1 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:02.2 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:02.3 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:02.4 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:02.5 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:02.6 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:02.7 vendor=8086 device=0162 class=0300 command=0007\n"
      "00:1f.3 unreadable\n"
      "01:00.0 vendor=10DE device=1C82 class=0300 command=0007\n"
      "01:00.1 vendor=10DE device=0FB9 class=0403 command=0006\n");
  PciDeviceRecord records[8] = {};
  for (auto& r : records) r.record_size = sizeof r;
  ASSERT_EQ(pci_enumerate(nullptr, 0), 4);
  ASSERT_EQ(pci_enumerate(records, 8), 4);
  // The address is 0x80000000 | bus << 16 | device << 11 | function << 8: device 2 gives 0x1000,
  // bus 1 gives 0x10000, function 1 adds 0x100.
  EXPECT_EQ(records[0].configuration_address, 0x80000000u);
  EXPECT_EQ(records[1].configuration_address, 0x80001000u);  // device 2
  EXPECT_EQ(records[2].configuration_address, 0x80010000u);  // bus 1
  EXPECT_EQ(records[3].configuration_address, 0x80010100u);  // bus 1, function 1
  EXPECT_EQ(pci_device_id(&records[3]), 0x0FB9);
  EXPECT_EQ(records[2].kind, 2u);
  EXPECT_EQ(pci_command(&records[2]), 7);
  EXPECT_EQ(records[4].configuration_address, 0u);  // nothing beyond the count
}

// A record size of 12 stops the copy before the configuration header, so the preset 0xAA survives
// while the address is still filled.
TEST(PciEnumerate, StorageRecordSizeLimitsTheCopy) {
  hwtest::set_pci_bus("00:02.0 vendor=8086 device=0162 class=0300 command=0007\n");
  PciDeviceRecord records[2] = {};
  records[0].record_size = 12;  // room for the fixed fields only
  records[0].configuration_header[0] = 0xAA;
  ASSERT_EQ(pci_enumerate(records, 2), 1);
  EXPECT_EQ(records[0].configuration_address, 0x80001000u);
  EXPECT_EQ(records[0].configuration_header[0], 0xAA);
}

// The command word 0000 makes the first display ineligible; the second is chosen, and detection
// returns 0 because 10DE:1C82 is listed with status 0.
TEST(PciEnumerate, DisabledAdapterIsPassedOver) {
  hwtest::set_pci_bus(
      "00:02.0 vendor=8086 device=0162 class=0300 command=0000\n"
      "01:00.0 vendor=10DE device=1C82 class=030000 command=0007\n");
  EXPECT_EQ(chosen_device(), 0x1C82);
  EXPECT_EQ(detect(), 0);
}

// Both functions have class 0380 and device 0009, so only the vendor decides: 3D3D is taken and
// 1234 is not.
TEST(PciEnumerate, OtherDisplayClassOnlyForTwoVendors) {
  hwtest::set_pci_bus(
      "00:03.0 vendor=1234 device=0009 class=0380 command=0003\n"
      "00:04.0 vendor=3D3D device=0009 class=0380 command=0003\n");
  EXPECT_EQ(chosen_device(), 0x0009);
  PciDeviceRecord* r = pci_find_display();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(pci_vendor_id(r), 0x3D3D);
}

// Command 0001 counts as disabled while 0003 and 0007 do not, matching the PCI memory-space enable
// bit 0x0002.
TEST(PciEnumerate, DetectionResults) {
  struct { const char* bus; int result; const char* what; } cases[] = {
      {"00:02.0 vendor=8086 device=0162 class=0300 command=0007\n", 0, "listed with status 0"},
      {"00:02.0 vendor=1013 device=00B8 class=0300 command=0003\n", -1, "listed with status 1"},
      {"00:02.0 vendor=1002 device=6779 class=0300 command=0007\n", -2, "not listed"},
      {"00:02.0 vendor=8086 device=0162 class=0300 command=0001\n", -3, "display disabled"},
      {"00:00.0 vendor=8086 device=0D57 class=0600 command=0007\n", -3, "no display class"},
      {"", -3, "no function answers"},
      {"bios none\n00:02.0 vendor=8086 device=0162 class=0300 command=0007\n", -3, "no PCI BIOS"},
      {"bios 0.0\n00:02.0 vendor=8086 device=0162 class=0300 command=0007\n", -3, "version 0.0"},
      {"00:02.0 unreadable\n", -3, "reads fail"},
      {"last_bus 0\n01:00.0 vendor=8086 device=0162 class=0300 command=0007\n", -3,
       "function beyond the last bus"},
  };
  for (const auto& c : cases) {
    hwtest::set_pci_bus(c.bus);
    EXPECT_EQ(detect(), c.result) << c.what;
  }
}

// With argc 1 the result is -3 before any table is read; a missing table gives -2, the same as an
// unlisted device.
TEST(PciEnumerate, TooFewArgumentsAndMissingTable) {
  hwtest::set_pci_bus("00:02.0 vendor=8086 device=0162 class=0300 command=0007\n");
  char arg0[] = "install", missing[] = "C:\\NONE.TAB";
  char* argv[] = {arg0, missing, nullptr};
  EXPECT_EQ(pci_detect_display(1, argv), -3);
  EXPECT_EQ(pci_detect_display(2, argv), -2);
}

}  // namespace
