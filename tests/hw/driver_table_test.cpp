// The driver table's strict positional reading.
#include <gtest/gtest.h>

#include <cstring>

#include "hw/pci.h"
#include "test_machine.h"

namespace {

PciDeviceRecord record_for(uint16_t vendor, uint16_t device) {
  PciDeviceRecord r{};
  // The record carries its own full size, the same field that pci_enumerate reads to decide how
  // much of a record it may fill.
  r.record_size = sizeof r;
  // Only the first four header bytes are set, little-endian as in PCI configuration space: vendor
  // 0x8086 becomes bytes 0x86, 0x80 and device 0x0162 becomes 0x62, 0x01.
  r.configuration_header[0] = vendor & 0xFF;
  r.configuration_header[1] = vendor >> 8;
  r.configuration_header[2] = device & 0xFF;
  r.configuration_header[3] = device >> 8;
  return r;
}

// One lookup: a whole table text, the device to look for, and the expected result.
struct Case {
  const char* what;
  const char* table;
  uint16_t vendor, device;
  int found;   // driver_table_lookup result
  int status;  // status flag when found
};

// The cases fix the line format: status character ('0' gives status 1, any other gives 0), one
// skipped character, vendor:device in hex, driver file, free text. A line cut short before its
// free text stops the reading, so no later line is ever matched.
const Case cases[] = {
    {"supported line", "0 8086:0162 i915.drv ; Intel HD 4000\r\n", 0x8086, 0x0162, 1, 1},
    {"VESA line", "1 8086:0162 vesa.drv ; Intel HD 4000\r\n", 0x8086, 0x0162, 1, 0},
    {"other status chars count as VESA", "x 8086:0162 a.drv ; chip\r\n", 0x8086, 0x0162, 1, 0},
    {"second char is skipped whatever it is", "0Z8086:0162 a.drv ; chip\r\n", 0x8086, 0x0162, 1, 1},
    {"different device", "0 8086:0162 a.drv ; chip\r\n", 0x8086, 0x0163, 0, 0},
    {"lower-case digits", "0 10de:1c82 nv.drv ; GTX\r\n", 0x10DE, 0x1C82, 1, 1},
    {"0x prefixes and leading blanks", "0  0x1002:0X6779\tati.drv ; HD 6450\n", 0x1002, 0x6779, 1, 1},
    {"comments and empty lines only", "; a table\r\n\r\n;0 8086:0162 a.drv ; off\r\n\r\n", 0x8086, 0x0162, 0, 0},
    {"disabled line", ";0 8086:0162 a.drv ; chip\r\n", 0x8086, 0x0162, 0, 0},
    {"runs of CR and LF between lines", "; c\r\r\n\n\n1 5333:8A22 s3.drv ; Savage\r\r", 0x5333, 0x8A22, 1, 0},
    {"last line without line end", "; c\r\n0 102B:0525 mga.drv ; G400", 0x102B, 0x0525, 1, 1},
    {"first matching line wins", "1 8086:0162 a.drv ; x\r\n0 8086:0162 b.drv ; y\r\n", 0x8086, 0x0162, 1, 0},
    {"line ending after the device id ends the table",
     "0 1234:5678\r\n0 8086:0162 a.drv ; chip\r\n", 0x8086, 0x0162, 0, 0},
    {"line ending after the driver file ends the table",
     "0 1234:5678 a.drv\r\n0 8086:0162 a.drv ; chip\r\n", 0x8086, 0x0162, 0, 0},
    {"blanks only after the device id end the table",
     "0 1234:5678   \r\n0 8086:0162 a.drv ; chip\r\n", 0x8086, 0x0162, 0, 0},
    {"line without colon ends the table", "0 12345678 a.drv ; x\r\n0 8086:0162 a.drv ; chip\r\n",
     0x8086, 0x0162, 0, 0},
    {"status char alone ends the table", "0\r\n0 8086:0162 a.drv ; chip\r\n", 0x8086, 0x0162, 0, 0},
    {"matching line cut after its driver file at the end", "0 8086:0162 a.drv", 0x8086, 0x0162, 0, 0},
    {"fields without hex digits match no device", "0 zz:qq a.drv ; junk\r\n", 0x0000, 0x0000, 0, 0},
    {"empty vendor field matches no device", "0 :0162 a.drv ; junk\r\n", 0x0000, 0x0162, 0, 0},
    {"ids stop at the first non-hex digit", "0 8086g:0162h a.drv ; x\r\n", 0x8086, 0x0162, 1, 1},
    {"driver file and rest are free text", "0 8086:0162 \t anything.xyz and ; more\r\n", 0x8086, 0x0162, 1, 1},
};

TEST(DriverTable, LookupCases) {
  for (const Case& c : cases) {
    // Each case overwrites driver.tab, so no table text carries over from the previous case.
    std::string name = hwtest::put_file("driver.tab", c.table);
    PciDeviceRecord record = record_for(c.vendor, c.device);
    // The status is compared only when a match is expected; for a miss the test makes no claim
    // about it.
    int status = -7;
    int found = driver_table_lookup(&record, name.c_str(), &status);
    EXPECT_EQ(found, c.found) << c.what;
    if (c.found == 1) {
      EXPECT_EQ(status, c.status) << c.what;
    }
  }
}

// A table that cannot be opened reads as no match, not as a separate error.
TEST(DriverTable, MissingFileIsNoMatch) {
  PciDeviceRecord record = record_for(0x8086, 0x0162);
  int status = 0;
  EXPECT_EQ(driver_table_lookup(&record, "C:\\NOSUCH.TAB", &status), 0);
}

TEST(DriverTable, EmptyFileIsNoMatch) {
  std::string name = hwtest::put_file("empty.tab", "");
  PciDeviceRecord record = record_for(0x8086, 0x0162);
  int status = 0;
  EXPECT_EQ(driver_table_lookup(&record, name.c_str(), &status), 0);
}

// The file is read back in binary mode, so any rewrite, even of the CR LF line ends, would show.
TEST(DriverTable, FileIsNotChanged) {
  const std::string text = "0 8086:0162 a.drv ; chip\r\n";
  std::string name = hwtest::put_file("keep.tab", text);
  PciDeviceRecord record = record_for(0x8086, 0x0162);
  int status = 0;
  ASSERT_EQ(driver_table_lookup(&record, name.c_str(), &status), 1);
  std::ifstream in(hwtest::machine() / "C" / "keep.tab", std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, text);
}

}  // namespace
