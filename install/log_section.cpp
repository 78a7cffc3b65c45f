/*
 * Measures the log before appending, so the ID written in <Section> and kept in
 * install_log_section_id is the byte offset where this run's "[NAME]" line will start.
 */
#include "install/log_section.h"

#include "core/state.h"
#include "install/install_log.h"
#include "platform/os2.h"
#include "platform/crt.h"

// The size of the log and whether its last byte ends a line (an empty log does).
static long log_size(int* ends_line) {
  *ends_line = 1;
  FILE* log = fopen(install_log_path, "rb");
  if (log == nullptr) return 0;
  long size = fseek(log, 0, SEEK_END) == 0 ? ftell(log) : -1;
  if (size > 0 && fseek(log, size - 1, SEEK_SET) == 0) *ends_line = fgetc(log) == '\n';
  fclose(log);
  return size < 0 ? 0 : size;
}

long install_log_section_id = -1;

int open_install_log_section() {
  int ends_line = 1;
  long id = log_size(&ends_line);
  install_log_stream = fopen(install_log_path, "ab");
  if (install_log_stream == nullptr) return 1;
  if (!ends_line) {
    install_log_printf("\r\n");
    // The added CR LF puts the "[NAME]" line two bytes later: a 100-byte log cut off mid-line
    // gives ID 102.
    id += 2;
  }
  install_log_printf("[%s]\r\n<Version>,%s\r\n<Start>\r\n<Section>,%ld\r\n", product_name ? product_name : "",
                     product_version ? product_version : "", id);
  install_log_section_id = id;
  return 0;
}
