// Choosing the display function among the enumerated PCI functions and classifying it
// against the driver table.
#include <cstdint>
#include <cstdlib>

#include "hw/pci.h"
#include "platform/crt.h"

int pci_device_count = 0;
PciDeviceRecord* pci_device_list = nullptr;

namespace {

uint16_t header_u16(const PciDeviceRecord* record, int offset) {
  return static_cast<uint16_t>(record->configuration_header[offset] |
                               record->configuration_header[offset + 1] << 8);
}

}  // namespace

uint16_t pci_vendor_id(const PciDeviceRecord* record) { return header_u16(record, 0x00); }
uint16_t pci_device_id(const PciDeviceRecord* record) { return header_u16(record, 0x02); }
uint16_t pci_command(const PciDeviceRecord* record) { return header_u16(record, 0x04); }
uint8_t pci_subclass(const PciDeviceRecord* record) { return record->configuration_header[0x0A]; }
uint8_t pci_base_class(const PciDeviceRecord* record) { return record->configuration_header[0x0B]; }

bool pci_same_device(const PciDeviceRecord* new_record, const PciDeviceRecord* previous) {
  if (pci_vendor_id(new_record) == 0) return true;
  // Bus and device number are bits 23..11 of the configuration address; the function
  // number is deliberately not compared, so mirrored functions count once.
  const uint32_t bus_and_device = 0x00FFF800;
  return (new_record->configuration_address & bus_and_device) ==
             (previous->configuration_address & bus_and_device) &&
         pci_device_id(new_record) == pci_device_id(previous);
}

bool pci_is_display_function(const PciDeviceRecord* record) {
  uint8_t base = pci_base_class(record);
  uint8_t sub = pci_subclass(record);
  uint16_t vendor = pci_vendor_id(record);
  bool display_class = (base == 0x03 && sub == 0x00) || (base == 0x03 && sub == 0x01) ||
                       (base == 0x00 && sub == 0x01) ||
                       (base == 0x03 && sub == 0x80 && (vendor == 0x3D3D || vendor == 0x104C));
  const uint16_t io_and_memory = 0x0003;
  return display_class && (pci_command(record) & io_and_memory) == io_and_memory;
}

PciDeviceRecord* pci_find_display() {
  // Only the newest device list is kept; the previous detection's list goes.
  free(pci_device_list);
  pci_device_list = nullptr;
  pci_device_count = pci_enumerate(nullptr, 0);
  if (pci_device_count == 0) return nullptr;
  pci_device_list = static_cast<PciDeviceRecord*>(calloc(pci_device_count, sizeof(PciDeviceRecord)));
  if (pci_device_list == nullptr) return nullptr;
  for (int i = 0; i < pci_device_count; i++) pci_device_list[i].record_size = sizeof(PciDeviceRecord);
  int found = pci_enumerate(pci_device_list, pci_device_count);
  if (found == 0) return nullptr;
  if (found < pci_device_count) pci_device_count = found;
  for (int i = 0; i < pci_device_count; i++) {
    if (pci_is_display_function(&pci_device_list[i])) return &pci_device_list[i];
  }
  return nullptr;
}

int pci_detect_display(int argc, char** argv) {
  if (argc < 2) return -3;
  PciDeviceRecord* record = pci_find_display();
  if (record == nullptr) return -3;
  int status_flag = 0;
  int found = driver_table_lookup(record, argv[1], &status_flag);
  // A table that could not be read into memory tells as little as a missing one.
  if (found <= 0) return -2;
  return status_flag ? 0 : -1;
}
