#include "core/variables.h"

#include "core/state.h"
#include "platform/crt.h"

namespace {

// %ANYSTRING% and the %WEB_...% variables: nothing ever writes them.
char empty_value[1] = "";
char windows_path[400] = "C:\\OS2\\MDOS\\WINOS2";
char windows_j_path[400] = "C:\\OS2\\MDOS\\WINJOS2";
char windows_t_path[400] = "C:\\OS2\\MDOS\\WINTOS2";
char windows_h_path[400] = "C:\\OS2\\MDOS\\WINHOS2";
char program_version[] = "7.0.0";
char primary_driver[] = "SVGA";

struct variable {
  const char* name;
  const char* value;   // read at expansion time: later changes of the state show
};

// The order matters: a value inserted by one entry is searched by the entries after it.
const variable variables[] = {
    {"%INSTALLPATH%", install_drive_root},
    {"%BOOTDRIVE%", boot_drive_letter},
    {"%ANYSTRING%", empty_value},
    {"%WINPATH%", windows_path},
    {"%WINJPATH%", windows_j_path},
    {"%WINTPATH%", windows_t_path},
    {"%WINHPATH%", windows_h_path},
    {"%USERPATH%", user_path},
    {"%VERSION%", program_version},
    {"%WEB_VER%", empty_value},
    {"%WEB_DATE%", empty_value},
    {"%WEB_LOCATION1%", empty_value},
    {"%WEB_LOCATION2%", empty_value},
    {"%WEB_LOCATION3%", empty_value},
    {"%WEB_LOCATION4%", empty_value},
    {"%PRI%", primary_driver},
};
const int variable_count = int(sizeof variables / sizeof variables[0]);

}  // namespace

char* replace_all(const char* text, const char* name, const char* value) {
  size_t name_length = strlen(name);
  size_t value_length = strlen(value);
  // Measure first, so that a result of any length fits (long WPS lists are expanded
  // as a whole).
  size_t text_length = strlen(text);
  size_t occurrences = 0;
  if (name_length > 0) {
    for (const char* at = strstr(text, name); at; at = strstr(at + name_length, name))
      ++occurrences;
  }
  char* result = (char*)malloc(text_length - occurrences * name_length +
                               occurrences * value_length + 1);
  if (!result) return nullptr;
  char* out = result;
  const char* in = text;
  while (*in) {
    if (name_length > 0 && strncmp(in, name, name_length) == 0) {
      memcpy(out, value, value_length);
      out += value_length;
      in += name_length;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
  return result;
}

char* expand_variables(const char* text) {
  char* current = strdup(text);
  for (int i = 0; current && i < variable_count; ++i) {
    char* next = replace_all(current, variables[i].name, variables[i].value);
    free(current);
    current = next;
  }
  return current;
}
