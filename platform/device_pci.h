// The PCI bus that OEMHLP$ answers from: the machine's [pci] source. Platform-internal.
//
//   [pci] source = sysfs     the host's real configuration space
//                            (/sys/bus/pci/devices/0000:BB:DD.F/config, segment 0)
//   [pci] source = none      the machine has no OEMHLP$ driver
//   [pci] source = <file>    a file of functions (relative to the machine directory):
//
//     ; comment ('#' works too); blank lines are ignored
//     bios 2.10          PCI BIOS version (default 2.10); "bios none": the query fails
//     last_bus 1         highest bus number (default: the highest bus listed, else 0)
//     00:02.0 vendor=8086 device=0162 command=0007 class=030000
//     01:00.0 vendor=10DE device=1C82 class=0300 status=0010 revision=A1 header_type=00
//     00:1f.3 unreadable configuration reads of this function fail
//
//   A function line is bus:device.function (hex) and key=hex fields; class holds base
//   class, subclass and optionally the programming interface. Fields not given read 0;
//   functions not listed read 0xFFFFFFFF.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace os2 {

struct PciBus {
  bool bios_present = true;
  uint8_t major = 2, minor = 0x10;
  uint8_t last_bus = 0;
  // Configuration space by bus << 8 | device << 3 | function.
  std::map<uint16_t, std::array<uint8_t, 256>> functions;
  std::set<uint16_t> unreadable;
};

// Parses a file of functions; on a syntax error returns nullopt and describes it.
std::optional<PciBus> parse_pci_functions(const std::string& text, std::string* error);

// The machine's PCI bus, or nullopt when the machine has no OEMHLP$ driver.
std::optional<PciBus> load_pci_bus();

}  // namespace os2
