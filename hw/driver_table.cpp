// The driver table ("driver.tab"): one data line per supported chip, read strictly by
// position:  <status><any char><vendor hex>:<device hex><white space><driver file> <rest>
// Lines starting with ';' are comments. The first malformed data line ends the table.
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "hw/pci.h"
#include "platform/crt.h"

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n'; }
bool is_white(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// An id field converted as "%hx" would convert it. A field without any hexadecimal
// digit stands for -1, which no 16-bit id of a real device equals.
long hex_id(const char* text) {
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 16);
  if (end == text) return -1;
  return static_cast<long>(static_cast<uint16_t>(value));
}

// Scans the table in buf[0..size) for the vendor and device id. Returns 1 on a match.
int scan_table(char* buf, long size, long vendor_id, long device_id, int* status_flag) {
  long p = 0;
  while (p < size) {
    if (buf[p] == ';') {
      while (p < size && !is_line_end(buf[p])) p++;
      continue;
    }
    if (is_line_end(buf[p])) {
      while (p < size && is_line_end(buf[p])) p++;
      continue;
    }
    // Data line: status character, one skipped character, then the vendor id.
    *status_flag = buf[p] == '0' ? 1 : 0;
    if (p + 1 >= size || is_line_end(buf[p + 1])) return 0;
    long vendor = p + 2;
    long q = vendor;
    while (q < size && buf[q] != ':' && !is_line_end(buf[q])) q++;
    if (q >= size || buf[q] != ':') return 0;
    buf[q] = '\0';
    long device = ++q;
    while (q < size && !is_white(buf[q])) q++;
    if (q >= size || is_line_end(buf[q])) return 0;
    buf[q++] = '\0';
    while (q < size && is_white(buf[q]) && !is_line_end(buf[q])) q++;
    if (q >= size || is_line_end(buf[q])) return 0;
    while (q < size && !is_white(buf[q])) q++;  // the driver file name
    if (q >= size || is_line_end(buf[q])) return 0;
    buf[q++] = '\0';
    if (hex_id(buf + vendor) == vendor_id && hex_id(buf + device) == device_id) return 1;
    while (q < size && !is_line_end(buf[q])) q++;  // the rest of the line is ignored
    p = q;
  }
  return 0;
}

}  // namespace

int driver_table_lookup(const PciDeviceRecord* record, const char* file_name, int* status_flag) {
  FILE* file = fopen(file_name, "rb");
  if (file == nullptr) return 0;
  long size = -1;
  if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
  char* buf = size >= 0 ? static_cast<char*>(malloc(static_cast<size_t>(size) + 1)) : nullptr;
  if (buf == nullptr) {
    fclose(file);
    return -1;
  }
  rewind(file);
  size = static_cast<long>(fread(buf, 1, static_cast<size_t>(size), file));
  fclose(file);
  buf[size] = '\0';
  int found = scan_table(buf, size, pci_vendor_id(record), pci_device_id(record), status_flag);
  free(buf);
  return found;
}
