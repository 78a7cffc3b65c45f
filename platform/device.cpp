// Character devices: OEMHLP$ with its PCI BIOS services and \DEV\DOS$ with its restart
// request. The restart is recorded in the machine directory and ends the process as a
// restarting machine would; the host is never restarted.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/device_pci.h"
#include "platform/machine.h"
#include "platform/os2/dos_device.h"

namespace os2 {
namespace {

// The two devices a device handle can name.
enum class Device { oemhlp, dos };

// What DosDevIOCtl needs of an open handle; it is copied out of the table under the lock.
struct OpenDevice {
  Device device;
  // Shared so that the copy in DosDevIOCtl keeps the bus alive even if DosClose erases the entry
  // meanwhile.
  std::shared_ptr<const PciBus> bus;  // OEMHLP$ only
};

// Device handles live in a range of their own, apart from file handles.
const HFILE first_device_handle = 0x0DE00000;

// Guards open_devices and next_handle.
std::mutex devices_mutex;
std::map<HFILE, OpenDevice> open_devices;
// Counts up from first_device_handle and is never reset, so the number of a closed handle is not
// given out again.
HFILE next_handle = first_device_handle;

std::optional<Device> device_of(const char* name) {
  if (name == nullptr) return std::nullopt;
  const char* base = name;
  if (strncasecmp(base, "\\DEV\\", 5) == 0) base += 5;
  if (strcasecmp(base, "OEMHLP$") == 0) return Device::oemhlp;
  if (strcasecmp(name, "\\DEV\\DOS$") == 0) return Device::dos;
  return std::nullopt;
}

// data[0] is the BIOS status byte; an absent BIOS is reported there as 0x81 while the call itself
// succeeds.
APIRET pci_query_bios(const PciBus& bus, uint8_t* data) {
  if (!bus.bios_present) {
    data[0] = 0x81;  // function not supported
    return NO_ERROR;
  }
  data[0] = 0;
  data[1] = 1;  // configuration mechanism #1
  data[2] = bus.major;
  data[3] = bus.minor;
  data[4] = bus.last_bus;
  return NO_ERROR;
}

APIRET pci_read_config(const PciBus& bus, const uint8_t* params, uint8_t* data) {
  // params[1] is the bus and params[2] the device and function, giving the same key as the
  // functions map: bytes 01 and 08 give 0x0108, which is bus 1, device 1, function 0.
  uint16_t address = static_cast<uint16_t>(params[1] << 8 | params[2]);
  unsigned reg = params[3], size = params[4];
  // Reads are 1, 2 or 4 bytes at a register aligned to that size, so reg 0x0A with size 4 is
  // refused. Alignment also keeps reg + size - 1 within the 256 bytes.
  if ((size != 1 && size != 2 && size != 4) || reg % size != 0) return ERROR_INVALID_PARAMETER;
  if (bus.unreadable.count(address)) return ERROR_NOT_READY;
  // A function not on the bus reads as all ones, cut to the size asked for: size 2 gives 0xFFFF.
  uint32_t value = 0xFFFFFFFF;
  auto function = bus.functions.find(address);
  if (function != bus.functions.end()) {
    value = 0;
    // Bytes are gathered little-endian, so a vendor stored as 86 80 at reg 0 with size 2 reads as
    // 0x8086.
    for (unsigned i = 0; i < size; i++) value |= uint32_t(function->second[reg + i]) << (8 * i);
  } else if (size < 4) {
    value &= (1u << (8 * size)) - 1;
  }
  data[0] = 0;
  // data[1..4] always carry four bytes of the value, little-endian, whatever size was asked for.
  for (int i = 0; i < 4; i++) data[1 + i] = static_cast<uint8_t>(value >> (8 * i));
  return NO_ERROR;
}

APIRET oemhlp_ioctl(const OpenDevice& open, ULONG function, PVOID params, ULONG params_max,
                    PULONG params_len, PVOID data, ULONG data_max, PULONG data_len) {
  if (function != OEMHLP_PCI) return ERROR_INVALID_FUNCTION;
  auto* p = static_cast<uint8_t*>(params);
  auto* d = static_cast<uint8_t*>(data);
  // These are checked before p[0] or any data byte is touched; each answer fills up to five data
  // bytes.
  if (p == nullptr || params_max < 1 || d == nullptr || data_max < 5) return ERROR_INVALID_PARAMETER;
  APIRET rc;
  if (p[0] == OEMHLP_PCI_QUERY_BIOS) {
    rc = pci_query_bios(*open.bus, d);
  } else if (p[0] == OEMHLP_PCI_READ_CONFIG) {
    if (params_max < 5) return ERROR_INVALID_PARAMETER;
    rc = pci_read_config(*open.bus, p, d);
  } else {
    return ERROR_INVALID_FUNCTION;
  }
  // Reports the bytes used: 1 parameter byte for the query and 5 for a configuration read.
  if (params_len) *params_len = p[0] == OEMHLP_PCI_QUERY_BIOS ? 1 : 5;
  if (data_len) *data_len = 5;
  return rc;
}

[[noreturn]] void restart_machine() {
  std::string path = machine_dir() + "/restart-requested";
  // If the record cannot be written, the process still ends.
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::time_t now = std::time(nullptr);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    std::fprintf(f, "restart requested through \\DEV\\DOS$ at %s\n", when);
    std::fclose(f);
  }
  // The running programs end with the machine; what they wrote is on disk.
  std::exit(0);
}

}  // namespace
}  // namespace os2

APIRET DosOpen(PCSZ name, PHFILE handle, PULONG action, ULONG size, ULONG attributes,
               ULONG open_flags, ULONG open_mode, PVOID extended_attributes) {
  auto device = os2::device_of(name);
  // Only device names open here; every other name fails, and the other arguments are not used.
  if (!device || handle == nullptr) return ERROR_OPEN_FAILED;
  os2::OpenDevice open{*device, nullptr};
  if (*device == os2::Device::oemhlp) {
    // The bus is loaded anew at each open, so a changed [pci] source shows at the next open; an
    // unreadable source fails the open.
    auto bus = os2::load_pci_bus();
    if (!bus) return ERROR_OPEN_FAILED;
    open.bus = std::make_shared<const os2::PciBus>(std::move(*bus));
  }
  // The lock is taken only after the bus has been loaded.
  std::lock_guard<std::mutex> lock(os2::devices_mutex);
  *handle = os2::next_handle++;
  os2::open_devices.emplace(*handle, open);
  if (action != nullptr) *action = FILE_EXISTED;
  return NO_ERROR;
}

APIRET DosClose(HFILE handle) {
  std::lock_guard<std::mutex> lock(os2::devices_mutex);
  return os2::open_devices.erase(handle) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosDevIOCtl(HFILE device, ULONG category, ULONG function, PVOID params, ULONG params_max,
                   PULONG params_len, PVOID data, ULONG data_max, PULONG data_len) {
  os2::OpenDevice open;
  {
    std::lock_guard<std::mutex> lock(os2::devices_mutex);
    auto it = os2::open_devices.find(device);
    if (it == os2::open_devices.end()) return ERROR_INVALID_HANDLE;
    // Copied so that the ioctl runs without holding the lock.
    open = it->second;
  }
  if (open.device == os2::Device::oemhlp && category == IOCTL_OEMHLP)
    return os2::oemhlp_ioctl(open, function, params, params_max, params_len, data, data_max, data_len);
  // Does not return; any other pairing of device, category and function gets
  // ERROR_INVALID_FUNCTION.
  if (open.device == os2::Device::dos && category == IOCTL_DOS_DEVICE && function == DOS_DEVICE_RESTART)
    os2::restart_machine();
  return ERROR_INVALID_FUNCTION;
}
