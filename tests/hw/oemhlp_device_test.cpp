// The machine's devices: OEMHLP$ answering PCI BIOS requests from the machine's PCI
// source, and the restart request of \DEV\DOS$.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device_pci.h"
#include "platform/machine.h"
#include "platform/os2.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

// DosOpen opens only an existing name, read-write and shared; the return code goes out through rc,
// and the handle is returned even when the open failed.
HFILE open_device(const char* name, APIRET* rc) {
  HFILE handle = 0;
  ULONG action = 0;
  *rc = DosOpen(name, &handle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
  return handle;
}

struct Reply {
  APIRET rc;
  uint8_t data[5];
};

// The parameters are copied into a zeroed five-byte packet, but only params.size() bytes are
// declared, so short packets can be sent on purpose. The data buffer starts as 0xEE so bytes the
// device never wrote stay visible.
Reply pci_call(HFILE oemhlp, std::initializer_list<uint8_t> params) {
  uint8_t p[5] = {};
  std::copy(params.begin(), params.end(), p);
  Reply reply{0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
  ULONG plen = static_cast<ULONG>(params.size()), dlen = sizeof reply.data;
  reply.rc = DosDevIOCtl(oemhlp, IOCTL_OEMHLP, OEMHLP_PCI, p, plen, &plen, reply.data, dlen, &dlen);
  return reply;
}

// Byte 0 is the status; bytes 1 to 4 form a little-endian value, e.g. {0, DE, 10, 82, 1C} gives
// 0x1C8210DE. The top byte is widened before the 24-bit shift so values from 0x80 up do not reach
// the sign bit of int.
uint32_t value_of(const Reply& r) {
  return r.data[1] | r.data[2] << 8 | r.data[3] << 16 | uint32_t(r.data[4]) << 24;
}

TEST(OemhlpDevice, AnswersBiosQueryAndConfigurationReads) {
  hwtest::machine();
  // Bus 1 holds one function at device 0x1f, function 7, and bus 0 has device 3 marked unreadable.
  hwtest::set_pci_bus("bios 2.10\nlast_bus 2\n"
                      "01:1f.7 vendor=10DE device=1C82 command=0407 class=030000 revision=A1\n"
                      "00:03.0 unreadable\n");
  APIRET rc;
  HFILE oemhlp = open_device("OEMHLP$", &rc);
  ASSERT_EQ(rc, NO_ERROR);

  // Subfunction 0 is the BIOS query; the minor digits "10" come back as 0x10, not as decimal ten.
  Reply bios = pci_call(oemhlp, {0});
  ASSERT_EQ(bios.rc, NO_ERROR);
  EXPECT_EQ(bios.data[0], 0);     // success
  EXPECT_EQ(bios.data[2], 2);     // major
  EXPECT_EQ(bios.data[3], 0x10);  // minor
  EXPECT_EQ(bios.data[4], 2);     // last bus

  // devfn packs the device into bits 7 to 3 and the function into bits 2 to 0: 0x1f << 3 | 7 is
  // 0xFF.
  const uint8_t devfn = 0x1f << 3 | 7;
  // Subfunction 3 reads configuration space with bus, devfn, register offset and size. Offset 8
  // yields revision A1 in the low byte and class 030000 above it.
  EXPECT_EQ(value_of(pci_call(oemhlp, {3, 1, devfn, 0, 4})), 0x1C8210DEu);
  EXPECT_EQ(value_of(pci_call(oemhlp, {3, 1, devfn, 4, 4})), 0x00000407u);
  EXPECT_EQ(value_of(pci_call(oemhlp, {3, 1, devfn, 8, 4})), 0x030000A1u);
  EXPECT_EQ(value_of(pci_call(oemhlp, {3, 1, devfn, 2, 2})), 0x1C82u);
  // devfn 0x08 is device 1, function 0 on bus 1, where no function is listed, so the read yields
  // all ones rather than failing.
  EXPECT_EQ(value_of(pci_call(oemhlp, {3, 1, 0x08, 0, 4})), 0xFFFFFFFFu);  // nothing there
  // devfn 0x18 is device 3, function 0 on bus 0, the one marked unreadable, so the call itself
  // fails.
  EXPECT_NE(pci_call(oemhlp, {3, 0, 0x18, 0, 4}).rc, NO_ERROR);         // unreadable
  EXPECT_NE(pci_call(oemhlp, {3, 1, devfn, 2, 4}).rc, NO_ERROR);        // misaligned
  EXPECT_NE(pci_call(oemhlp, {3, 1, devfn}).rc, NO_ERROR);              // short packet
  EXPECT_NE(pci_call(oemhlp, {7}).rc, NO_ERROR);                        // unknown subfunction

  EXPECT_EQ(DosClose(oemhlp), NO_ERROR);
  EXPECT_EQ(pci_call(oemhlp, {0}).rc, ERROR_INVALID_HANDLE);
}

TEST(OemhlpDevice, BiosNoneFailsTheQuery) {
  hwtest::set_pci_bus("bios none\n00:02.0 vendor=8086 device=0162 class=0300\n");
  APIRET rc;
  HFILE oemhlp = open_device("\\DEV\\OEMHLP$", &rc);
  ASSERT_EQ(rc, NO_ERROR);
  EXPECT_NE(pci_call(oemhlp, {0}).data[0], 0);
  DosClose(oemhlp);
}

// Opening fails for names other than the devices, when pci.txt is missing, and when it holds an
// unknown key.
TEST(OemhlpDevice, OtherNamesAndMissingSourcesDoNotOpen) {
  APIRET rc;
  open_device("C:\\CONFIG.SYS", &rc);
  EXPECT_EQ(rc, ERROR_OPEN_FAILED);
  fs::remove(hwtest::machine() / "pci.txt");
  open_device("OEMHLP$", &rc);
  EXPECT_EQ(rc, ERROR_OPEN_FAILED);
  hwtest::set_pci_bus("00:02.0 vendor=8086 frobnicate=1\n");  // a broken file
  open_device("OEMHLP$", &rc);
  EXPECT_EQ(rc, ERROR_OPEN_FAILED);
}

TEST(OemhlpDevice, FileOfFunctionsErrorsNameTheLine) {
  struct { const char* text; const char* error; } cases[] = {
      {"00:02.0 vendor=8086\n\n00:1g.0 vendor=1\n", "line 3"},
      {"bios two\n", "line 1"},
      {"00:02.0 class=03\n", "line 1"},
      {"00:20.0 vendor=8086\n", "line 1"},  // device 32 does not exist
      {"00:02.0 vendor=18086\n", "line 1"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(os2::parse_pci_functions(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::string error;
  // Lines starting with ; or # are ignored, and text without functions gives an empty bus whose
  // last bus is 0.
  auto bus = os2::parse_pci_functions("; only comments\n# and these\n", &error);
  ASSERT_TRUE(bus);
  EXPECT_TRUE(bus->functions.empty());
  EXPECT_EQ(bus->last_bus, 0);
}

// The sysfs source shows the host's own functions (the ids sysfs reports).
TEST(OemhlpDevice, SysfsShowsTheHostsFunctions) {
  fs::path devices = "/sys/bus/pci/devices";
  std::error_code ec;
  if (!fs::exists(devices, ec) || fs::is_empty(devices, ec)) GTEST_SKIP() << "no PCI bus on this host";
  // The machine is switched to the sysfs source and reloaded; it is switched back to pci.txt at
  // the end so later tests read the file again.
  std::ofstream(hwtest::machine() / "machine.ini")
      << "[system]\nboot_drive = C\n[drives]\nC =\n[pci]\nsource = sysfs\n";
  os2::use_machine_for_tests(hwtest::machine().string());
  APIRET rc;
  HFILE oemhlp = open_device("OEMHLP$", &rc);
  ASSERT_EQ(rc, NO_ERROR);
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(devices)) {
    std::string name = entry.path().filename().string();  // 0000:BB:DD.F
    // Only domain 0000 entries are checked, since the request has no domain field; bus, device and
    // function sit at fixed offsets in the 0000:BB:DD.F name.
    if (name.rfind("0000:", 0) != 0) continue;
    unsigned bus = std::stoul(name.substr(5, 2), nullptr, 16);
    unsigned dev = std::stoul(name.substr(8, 2), nullptr, 16);
    unsigned fn = std::stoul(name.substr(11, 1), nullptr, 16);
    std::ifstream vendor_file(entry.path() / "vendor"), device_file(entry.path() / "device");
    std::string vendor, device;
    vendor_file >> vendor;
    device_file >> device;
    // sysfs writes ids such as 0x8086, which stoul with base 16 accepts; register 0 holds the
    // device id above the vendor id.
    uint32_t expected = std::stoul(vendor, nullptr, 16) | std::stoul(device, nullptr, 16) << 16;
    Reply r = pci_call(oemhlp, {3, uint8_t(bus), uint8_t(dev << 3 | fn), 0, 4});
    EXPECT_EQ(value_of(r), expected) << name;
    checked++;
  }
  DosClose(oemhlp);
  EXPECT_GT(checked, 0);
  std::ofstream(hwtest::machine() / "machine.ini")
      << "[system]\nboot_drive = C\n[drives]\nC =\n[pci]\nsource = pci.txt\n";
  os2::use_machine_for_tests(hwtest::machine().string());
}

TEST(DosDeviceDeathTest, RestartIsRecordedAndEndsTheProcess) {
  // The old record is removed first so a stale file cannot make the check after the exit pass.
  fs::remove(hwtest::machine() / "restart-requested");
  EXPECT_EXIT(
      {
        APIRET rc;
        HFILE dos = open_device("\\DEV\\DOS$", &rc);
        if (rc == NO_ERROR) DosDevIOCtl(dos, IOCTL_DOS_DEVICE, DOS_DEVICE_RESTART, nullptr, 0, nullptr, nullptr, 0, nullptr);
        std::exit(9);  // reached only when the restart did not happen
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream record(hwtest::machine() / "restart-requested");
  std::string line;
  std::getline(record, line);
  EXPECT_NE(line.find("restart requested"), std::string::npos);
}

TEST(DosDevice, OtherRequestsAreRefused) {
  APIRET rc;
  // The name opens in lower case too; the device refuses both another function code and the OEMHLP
  // category.
  HFILE dos = open_device("\\dev\\dos$", &rc);
  ASSERT_EQ(rc, NO_ERROR);
  EXPECT_EQ(DosDevIOCtl(dos, IOCTL_DOS_DEVICE, 0x01, nullptr, 0, nullptr, nullptr, 0, nullptr), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(DosDevIOCtl(dos, IOCTL_OEMHLP, OEMHLP_PCI, nullptr, 0, nullptr, nullptr, 0, nullptr), ERROR_INVALID_FUNCTION);
  DosClose(dos);
}

}  // namespace
