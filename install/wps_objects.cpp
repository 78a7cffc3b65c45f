// Workplace Shell objects of the setup header: folders, programs, shadows and objects
// of a named class, in that order so that folders exist before objects go into them.
// Every entry is logged with its expanded fields, whether or not the shell took it.
#include "core/state.h"
#include "core/variables.h"
#include "install/install_log.h"
#include "install/uninstaller_copy.h"
#include "install/wps_objects.h"
#include "platform/os2.h"
#include "platform/crt.h"

enum { SETUP_BUFFER = 200, SHADOW_SETUP_BUFFER = 400 };

static bool present(const char* field) { return field != nullptr && field[0] != '\0'; }

// Appends `prefix` and `value` to the setup string when the value is present (or
// always with `always`); false when the buffer would overflow.
static bool add_part(char* setup, size_t size, const char* prefix, const char* value,
                     bool always = false) {
  if (!always && !present(value)) return true;
  size_t used = strlen(setup);
  int n = snprintf(setup + used, size - used, "%s%s", prefix, value);
  return n >= 0 && (size_t)n < size - used;
}

// A setup string that does not fit its buffer is refused rather than cut: a cut string
// would give the object other settings than the ones asked for.
HOBJECT create_wps_folder(const char* title, const char* icon_file, const char* location,
                          const char* object_id, const char* setup) {
  char text[SETUP_BUFFER] = "";
  bool fits = add_part(text, sizeof text, "ICONFILE=", icon_file) &&
              add_part(text, sizeof text, ";OBJECTID=", object_id) &&
              add_part(text, sizeof text, ";", setup);
  if (!fits) return NULLHANDLE;
  return WinCreateObject("WPFolder", title, text, location, CO_UPDATEIFEXISTS);
}

HOBJECT create_wps_program(const char* title, const char* program_file, const char* icon_file,
                           const char* location, const char* object_id, const char* setup) {
  char text[SETUP_BUFFER] = "";
  bool fits = add_part(text, sizeof text, "EXENAME=", program_file, true) &&
              add_part(text, sizeof text, ";ICONFILE=", icon_file) &&
              add_part(text, sizeof text, ";OBJECTID=", object_id) &&
              add_part(text, sizeof text, ";", setup);
  if (!fits) return NULLHANDLE;
  return WinCreateObject("WPProgram", title, text, location, CO_UPDATEIFEXISTS);
}

HOBJECT create_wps_shadow(const char* title, const char* shadowed_object, const char* location,
                          const char* object_id) {
  char text[SHADOW_SETUP_BUFFER] = "";
  bool fits = add_part(text, sizeof text, "SHADOWID=", shadowed_object, true) &&
              add_part(text, sizeof text, ";OBJECTID=", object_id) &&
              add_part(text, sizeof text, ";", "", true);
  if (!fits) return NULLHANDLE;
  return WinCreateObject("WPShadow", title, text, location, CO_UPDATEIFEXISTS);
}

HOBJECT create_wps_object(const char* title, const char* class_name, const char* location,
                          const char* object_id, const char* setup) {
  if (!present(class_name)) return NULLHANDLE;
  char text[SETUP_BUFFER] = "";
  bool fits = add_part(text, sizeof text, "OBJECTID=", object_id) &&
              (!present(object_id) || !present(setup) || add_part(text, sizeof text, ";", "", true)) &&
              add_part(text, sizeof text, "", setup);
  if (!fits) return NULLHANDLE;
  return WinCreateObject(class_name, title, text, location, CO_UPDATEIFEXISTS);
}

enum { WPS_FOLDER, WPS_PROGRAM, WPS_SHADOW, WPS_OBJECT };

static void create_and_log(int kind, char** f) {
  switch (kind) {
    case WPS_FOLDER:
      create_wps_folder(f[0], f[1], f[2], f[3], f[4]);
      install_log_printf("<WPSFolderAdd>,%s,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3], f[4]);
      break;
    case WPS_PROGRAM:
      create_wps_program(f[0], f[1], f[2], f[3], f[4], f[5]);
      install_log_printf("<WPSProgramAdd>,%s,%s,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3], f[4], f[5]);
      break;
    case WPS_SHADOW:
      create_wps_shadow(f[0], f[1], f[2], f[3]);
      install_log_printf("<WPSShadowAdd>,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3]);
      break;
    default:
      create_wps_object(f[0], f[1], f[2], f[3], f[4]);
      install_log_printf("<WPSObjectAdd>,%s,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3], f[4]);
      break;
  }
}

// One list: expanded as a whole, then split at commas; an entry of `size` fields is
// complete at its size-th comma, and the text after the last complete entry is the
// final entry, created whatever it holds.
static void create_list(const char* field, int kind, int size) {
  if (!present(field)) return;
  char* copy = expand_variables(field);
  static char empty[] = "";
  char* fields[6];
  int commas = 0;
  for (int i = 0; i < 6; i++) fields[i] = empty;
  fields[0] = copy;
  for (char* p = copy; *p != '\0'; p++) {
    if (*p != ',') continue;
    *p = '\0';
    if (++commas == size) {
      create_and_log(kind, fields);
      commas = 0;
      for (int i = 0; i < 6; i++) fields[i] = empty;
      fields[0] = p + 1;
    } else {
      fields[commas] = p + 1;
    }
  }
  create_and_log(kind, fields);
  free(copy);
}

void create_wps_objects() {
  create_list(wps_folder_list, WPS_FOLDER, 5);
  create_list(wps_program_list, WPS_PROGRAM, 6);
  create_list(wps_shadow_list, WPS_SHADOW, 4);
  create_list(wps_object_list, WPS_OBJECT, 5);
  UninstallerObject uninstaller;
  if (describe_uninstaller_object(&uninstaller)) create_and_log(WPS_PROGRAM, uninstaller.fields);
}
