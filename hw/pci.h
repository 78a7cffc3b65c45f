// PCI display detection: finds the first enabled display function through the PCI
// BIOS services of the OEMHLP$ driver and looks it up in the driver table.
#pragma once

#include <cstdint>

// One PCI function as the enumeration saw it.
struct PciDeviceRecord {
  uint32_t record_size;           // size of the storage holding the record
  uint32_t configuration_address; // mechanism #1: bit 31, bus 23..16, device 15..11, function 10..8
  uint32_t kind;                  // always 2
  uint8_t configuration_header[64];
};

// Configuration header fields the detection uses.
uint16_t pci_vendor_id(const PciDeviceRecord* record);
uint16_t pci_device_id(const PciDeviceRecord* record);
uint16_t pci_command(const PciDeviceRecord* record);
uint8_t pci_subclass(const PciDeviceRecord* record);
uint8_t pci_base_class(const PciDeviceRecord* record);

// The whole detection; argv[1] names the driver table. Results:
//   0  display function found and listed with status '0' (accelerated)
//  -1  listed with another status
//  -2  not listed, or the driver table cannot be read
//  -3  fewer than two arguments, or no qualifying PCI display function
int pci_detect_display(int argc, char** argv);

// The first enabled display function of the device list, or null.
PciDeviceRecord* pci_find_display();

// True for a display-class function with I/O and memory decoding enabled.
bool pci_is_display_function(const PciDeviceRecord* record);

// One enumeration pass over every bus, device and function. Returns the number of
// distinct functions; with storage, fills at most capacity records in order.
int pci_enumerate(PciDeviceRecord* storage, int capacity);

// Subfunction 0: the version word (major in the low byte, minor in the high byte) and
// the last bus, or 0 when the query fails.
uint16_t pci_query_bios(uint8_t* last_bus);

// Subfunction 3: one dword of configuration space, or 0 when the call fails.
uint32_t pci_read_config(uint8_t config_register, uint32_t configuration_address);

// True when the new record is no distinct function: vendor id 0, or the same bus,
// device number and device id as the previous record.
bool pci_same_device(const PciDeviceRecord* new_record, const PciDeviceRecord* previous);

// Looks the record's vendor and device id up in the driver table file. 1: found
// (status flag 1 for status '0', else 0); 0: not found or not openable; -1: no memory.
int driver_table_lookup(const PciDeviceRecord* record, const char* file_name, int* status_flag);

// Device list of the last detection.
extern int pci_device_count;
extern PciDeviceRecord* pci_device_list;
