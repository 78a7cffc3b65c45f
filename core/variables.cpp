#include "core/variables.h"

#include "core/state.h"
#include "platform/crt.h"

#include <string>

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
  // One walk finds and copies, so the result grows as it is written (long WPS lists are
  // expanded as a whole) and no separate count has to agree with it.
  size_t name_length = strlen(name);
  std::string result;
  const char* in = text;
  if (name_length > 0) {
    for (const char* at = strstr(in, name); at; at = strstr(in, name)) {
      result.append(in, at).append(value);
      in = at + name_length;
    }
  }
  result.append(in);
  return strdup(result.c_str());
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
