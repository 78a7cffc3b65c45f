// The PCI BIOS services of the OEMHLP$ driver: the BIOS query, configuration reads and
// the enumeration pass over every bus, device and function.
#include <cstdint>
#include <cstring>

#include "hw/pci.h"
#include "platform/os2.h"
#include "platform/crt.h"

namespace {

// Every record gets kind 2, and 16 dwords read per function fill the 64 header bytes.
const uint32_t record_kind = 2;
const int header_dwords = 16;

// The open OEMHLP$ handle and the two request packets of the enumeration pass.
HFILE oemhlp = 0;

#pragma pack(push, 1)
// Packed so the driver sees the five parameter bytes in this order; a BIOS query sends only the
// first byte, a configuration read all five.
struct PciParameters {
  uint8_t subfunction;
  uint8_t bus;
  uint8_t device_function;
  uint8_t config_register;
  uint8_t size;
};
struct PciData {
  uint8_t status;
  uint8_t bytes[4];  // BIOS query: mechanism, major, minor, last bus; reads: the value
};
#pragma pack(pop)

// Every request of this file shares these two packets, so each call overwrites the previous reply
// and calls must not overlap.
PciParameters parameters;
PciData data;

APIRET pci_request(ULONG parameter_length) {
  ULONG params_len = parameter_length, data_len = sizeof data;
  // The data buffer is always the full five bytes; only the parameter length differs between the
  // two subfunctions.
  return DosDevIOCtl(oemhlp, IOCTL_OEMHLP, OEMHLP_PCI, &parameters, parameter_length, &params_len, &data,
                     sizeof data, &data_len);
}

}  // namespace

uint16_t pci_query_bios(uint8_t* last_bus) {
  memset(&parameters, 0, sizeof parameters);
  parameters.subfunction = OEMHLP_PCI_QUERY_BIOS;
  if (pci_request(1) != NO_ERROR || data.status != 0) return 0;
  uint8_t major = data.bytes[1], minor = data.bytes[2];
  // Version 0.0 counts as no PCI BIOS, so a nonzero result means success and that last_bus was
  // set; major 2, minor 0x10 gives 0x1002.
  if (major == 0 && minor == 0) return 0;
  *last_bus = data.bytes[3];
  return static_cast<uint16_t>(major | minor << 8);
}

uint32_t pci_read_config(uint8_t config_register, uint32_t configuration_address) {
  parameters.subfunction = OEMHLP_PCI_READ_CONFIG;
  // The casts drop bit 31: address 0x80011300 (bus 1, device 2, function 3) gives bus 0x01 and
  // device_function 0x13, device in the upper five bits, function in the lower three.
  parameters.bus = static_cast<uint8_t>(configuration_address >> 16);
  parameters.device_function = static_cast<uint8_t>(configuration_address >> 8);
  parameters.config_register = config_register;
  parameters.size = 4;
  if (pci_request(sizeof parameters) != NO_ERROR) return 0;
  return static_cast<uint32_t>(data.bytes[0]) | static_cast<uint32_t>(data.bytes[1]) << 8 |
         static_cast<uint32_t>(data.bytes[2]) << 16 | static_cast<uint32_t>(data.bytes[3]) << 24;
}

int pci_enumerate(PciDeviceRecord* storage, int capacity) {
  ULONG action;
  if (DosOpen("OEMHLP$", &oemhlp, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return 0;
  uint8_t last_bus = 0;
  if (pci_query_bios(&last_bus) == 0) {
    DosClose(oemhlp);
    return 0;
  }
  int count = 0;
  PciDeviceRecord previous, found;
  memset(&previous, 0, sizeof previous);
  for (uint32_t bus = 0; bus <= last_bus; bus++) {
    for (uint32_t device = 0; device < 32; device++) {
      for (uint32_t function = 0; function < 8; function++) {
        uint32_t address = 0x80000000u | bus << 16 | device << 11 | function << 8;
        // An all-ones vendor and device dword means no function answers at this address.
        if (pci_read_config(0, address) == 0xFFFFFFFFu) continue;  // no function here
        memset(&found, 0, sizeof found);
        found.record_size = sizeof found;
        found.configuration_address = address;
        found.kind = record_kind;
        for (int i = 0; i < header_dwords; i++) {
          uint32_t value = pci_read_config(static_cast<uint8_t>(4 * i), address);
          for (int b = 0; b < 4; b++) found.configuration_header[4 * i + b] = static_cast<uint8_t>(value >> (8 * b));
        }
        if (!pci_same_device(&found, &previous)) {
          if (storage != nullptr && count < capacity) {
            uint32_t size = storage[count].record_size < found.record_size ? storage[count].record_size
                                                                              : found.record_size;
            // Copies at most the caller's record_size, so each storage record must have it preset;
            // with null storage the pass only counts.
            memcpy(&storage[count], &found, size);
          }
          count++;
        }
        // previous follows every present function, skipped ones included, so duplicates are judged
        // against the neighbour in scan order.
        previous = found;
      }
    }
  }
  DosClose(oemhlp);
  return count;
}
