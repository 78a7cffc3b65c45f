/*
 * Reads a file in 8 KB chunks into a CRC-32 register and byte count, then logs both with the path
 * as one <FileSum> record.
 */
#include "install/file_sum.h"

#include <cstdint>

#include "ace/ace_reader.h"
#include "install/install_log.h"
#include "platform/crt.h"

int log_file_sum(const char* path) {
  FILE* in = fopen(path, "rb");
  if (in == nullptr) return 1;
  ace_crc32_init();
  std::uint32_t crc = 0xFFFFFFFFu;
  unsigned long size = 0;
  char buffer[8192];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    crc = ace_crc32(crc, buffer, unsigned(got));
    size += got;
  }
  bool failed = ferror(in) != 0;
  fclose(in);
  // A read error returns 1 and writes no record.
  if (failed) return 1;
  // The archive's register is never complemented; the record holds zlib's crc32.
  return install_log_printf("<FileSum>,%lu,%08lX,%s\r\n", size, (unsigned long)(~crc), path);
}
