// The <FileSum> record of a complete file: its size and the CRC-32 of its contents.
#pragma once

// Reads `path` and writes "<FileSum>,SIZE,CRC,PATH"; 0 when the record is written.
int log_file_sum(const char* path);
