// CONFIG.SYS editing after a completed installation: lines to add (setup header field
// 10), SET rules (field 8) and list rules (field 9), each change logged.
#pragma once

void edit_config_sys();

// 0 read into the line list, 1 cannot be opened.
int read_config_sys(const char* path);
void remove_equal_lines(const char* line);
void set_config_variable(const char* name, const char* value, int mode);
void append_config_value(const char* key, const char* value);
// 0 written, 1 not written (the file stays as it was).
int write_config_sys(const char* path);
