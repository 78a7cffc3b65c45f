// The machine's PCI bus for OEMHLP$: the host's sysfs, a file of functions, or none.
#include "platform/device_pci.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/machine.h"

namespace os2 {
namespace {

// Takes at most 8 characters, all of which stoul must consume, and a value no greater than max:
// with max 31, "1F" gives 31, "20" fails, and "1G" fails because used is 1.
bool parse_hex(const std::string& text, unsigned long max, unsigned long* value) {
  if (text.empty() || text.size() > 8) return false;
  size_t used = 0;
  try {
    *value = std::stoul(text, &used, 16);
  } catch (...) {
    return false;
  }
  return used == text.size() && *value <= max;
}

// "BB:DD.F" to bus << 8 | device << 3 | function.
std::optional<uint16_t> parse_address(const std::string& text) {
  unsigned long bus, device, function;
  size_t colon = text.find(':'), dot = text.find('.');
  // A dot before the first colon is rejected.
  if (colon == std::string::npos || dot == std::string::npos || dot < colon) return std::nullopt;
  if (!parse_hex(text.substr(0, colon), 0xFF, &bus) ||
      !parse_hex(text.substr(colon + 1, dot - colon - 1), 31, &device) ||
      !parse_hex(text.substr(dot + 1), 7, &function))
    return std::nullopt;
  // "01:00.0" gives 0x0100 and "00:1f.3" gives 0xF8 | 3 = 0x00FB.
  return static_cast<uint16_t>(bus << 8 | device << 3 | function);
}

// Stores the low bytes of value little-endian, the order of PCI configuration space.
void put(std::array<uint8_t, 256>& config, int offset, unsigned long value, int bytes) {
  for (int i = 0; i < bytes; i++) config[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One key=hex field of a function line.
bool apply_field(std::array<uint8_t, 256>& config, const std::string& key, const std::string& text) {
  struct Field { const char* key; int offset; int bytes; };
  // These are the offsets of the standard header; 2-byte fields accept up to FFFF and 1-byte
  // fields up to FF.
  static const Field fields[] = {{"vendor", 0x00, 2}, {"device", 0x02, 2}, {"command", 0x04, 2},
                                 {"status", 0x06, 2}, {"revision", 0x08, 1},
                                 {"header_type", 0x0E, 1}};
  unsigned long value;
  if (key == "class") {
    // base+subclass (4 digits) or base+subclass+interface (6 digits)
    if ((text.size() != 4 && text.size() != 6) || !parse_hex(text, 0xFFFFFF, &value)) return false;
    // Four digits lack the programming interface, which becomes 0: "0300" becomes 0x030000, so
    // offsets 0x09 and 0x0A hold 0 and 0x0B holds 3.
    if (text.size() == 4) value <<= 8;
    put(config, 0x09, value, 3);
    return true;
  }
  for (const Field& f : fields) {
    if (key == f.key) {
      if (!parse_hex(text, f.bytes == 2 ? 0xFFFF : 0xFF, &value)) return false;
      put(config, f.offset, value, f.bytes);
      return true;
    }
  }
  // An unknown key makes the whole line a syntax error for the caller.
  return false;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::optional<PciBus> load_sysfs() {
  PciBus bus;
  namespace fs = std::filesystem;
  std::error_code ec;
  // A directory that cannot be listed sets ec and yields no entries, which ends as a bus without
  // BIOS.
  for (const auto& entry : fs::directory_iterator("/sys/bus/pci/devices", ec)) {
    std::string name = entry.path().filename().string();  // 0000:BB:DD.F
    // The name after "0000:" is the BB:DD.F form that parse_address reads.
    if (name.rfind("0000:", 0) != 0) continue;             // the BIOS sees segment 0 only
    auto address = parse_address(name.substr(5));
    if (!address) continue;
    std::ifstream in(entry.path() / "config", std::ios::binary);
    std::array<uint8_t, 256> config{};
    // Bytes past what the host supplies stay 0.
    in.read(reinterpret_cast<char*>(config.data()), config.size());
    if (in.gcount() < 64) continue;  // the standard header is what the installer reads
    bus.functions[*address] = config;
  }
  // The map is ordered by key with the bus in the top byte, so its last key holds the highest bus.
  // This path always returns a bus.
  if (bus.functions.empty()) bus.bios_present = false;  // no PCI bus on this host
  else bus.last_bus = static_cast<uint8_t>(bus.functions.rbegin()->first >> 8);
  return bus;
}

}  // namespace

std::optional<PciBus> parse_pci_functions(const std::string& text, std::string* error) {
  PciBus bus;
  bool last_bus_given = false;
  std::istringstream lines(text);
  std::string line;
  // number counts every line, blank and comment lines included, so error messages name the line of
  // the file.
  for (int number = 1; std::getline(lines, line); number++) {
    // Everything from the first ';' or '#' onward is dropped.
    size_t comment = line.find_first_of(";#");
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    auto fail = [&](const std::string& what) {
      *error = "line " + std::to_string(number) + ": " + what;
      return std::nullopt;
    };
    // Keywords are case-insensitive, and so are addresses, since hex digits parse in either case.
    first = lower(first);
    if (first == "bios") {
      std::string version;
      words >> version;
      unsigned long major, minor;
      size_t dot = version.find('.');
      // Version parts are hex: "2.10" gives major 2 and minor 0x10. A missing version word is
      // empty and fails.
      if (lower(version) == "none") bus.bios_present = false;
      else if (dot != std::string::npos && parse_hex(version.substr(0, dot), 0xFF, &major) &&
               parse_hex(version.substr(dot + 1), 0xFF, &minor)) {
        bus.major = static_cast<uint8_t>(major);
        bus.minor = static_cast<uint8_t>(minor);
      } else {
        return fail("bios wants a version such as 2.10, or none");
      }
    } else if (first == "last_bus") {
      std::string value;
      unsigned long n;
      if (!(words >> value) || !parse_hex(value, 0xFF, &n)) return fail("last_bus wants a hex bus number");
      bus.last_bus = static_cast<uint8_t>(n);
      last_bus_given = true;
    } else if (auto address = parse_address(first)) {
      std::array<uint8_t, 256> config{};
      std::string field;
      while (words >> field) {
        // A marked function still gets a configuration, all zero unless fields are given, but
        // pci_read_config refuses to read it.
        if (lower(field) == "unreadable") {
          bus.unreadable.insert(*address);
          continue;
        }
        size_t eq = field.find('=');
        if (eq == std::string::npos || !apply_field(config, lower(field.substr(0, eq)), field.substr(eq + 1)))
          return fail("bad field '" + field + "'");
      }
      bus.functions[*address] = config;
    } else {
      return fail("expected bios, last_bus or bus:device.function, got '" + first + "'");
    }
  }
  // An explicit last_bus wins even when it is below a listed bus; otherwise the highest listed bus
  // is used, or 0 when none are listed.
  if (!last_bus_given) {
    for (const auto& [address, config] : bus.functions)
      bus.last_bus = std::max<uint8_t>(bus.last_bus, static_cast<uint8_t>(address >> 8));
  }
  return bus;
}

std::optional<PciBus> load_pci_bus() {
  // A missing key means sysfs; none and sysfs match in any case, and anything else is taken as a
  // file name.
  std::string source = ini_value("pci", "source").value_or("sysfs");
  if (lower(source) == "none") return std::nullopt;
  if (lower(source) == "sysfs") return load_sysfs();
  std::filesystem::path path(source);
  if (path.is_relative()) path = std::filesystem::path(machine_dir()) / path;
  std::ifstream in(path, std::ios::binary);
  // Failures are reported on stderr and leave the machine without OEMHLP$.
  if (!in) {
    std::fprintf(stderr, "machine.ini [pci] source: cannot read %s; OEMHLP$ is absent\n",
                 path.string().c_str());
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto bus = parse_pci_functions(text.str(), &error);
  if (!bus)
    std::fprintf(stderr, "machine.ini [pci] source %s: %s; OEMHLP$ is absent\n",
                 path.string().c_str(), error.c_str());
  return bus;
}

}  // namespace os2
