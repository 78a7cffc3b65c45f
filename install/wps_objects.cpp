// Workplace Shell objects of the setup header: folders, programs, shadows and objects
// of a named class, in that order so that folders exist before objects go into them.
// Every entry is logged with its expanded fields, whether or not the shell took it; an
// object that did not exist before is announced with <WPSNew> first, so that a removal
// destroys exactly the objects this run made. A store that cannot be written (a full
// drive) is no refusal: it is told once and ends the installation as failed.
#include "core/messages.h"
#include "core/state.h"
#include "core/variables.h"
#include "install/install_log.h"
#include "install/uninstaller_copy.h"
#include "install/wps_objects.h"
#include "install/write_failure.h"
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

// Where each kind keeps its object id among its fields.
static const int object_id_field[] = {3, 4, 3, 3};

static HOBJECT create_entry(int kind, char** f) {
  switch (kind) {
    case WPS_FOLDER: return create_wps_folder(f[0], f[1], f[2], f[3], f[4]);
    case WPS_PROGRAM: return create_wps_program(f[0], f[1], f[2], f[3], f[4], f[5]);
    case WPS_SHADOW: return create_wps_shadow(f[0], f[1], f[2], f[3]);
    default: return create_wps_object(f[0], f[1], f[2], f[3], f[4]);
  }
}

static int log_entry(int kind, char** f) {
  switch (kind) {
    case WPS_FOLDER:
      return install_log_printf("<WPSFolderAdd>,%s,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3], f[4]);
    case WPS_PROGRAM:
      return install_log_printf("<WPSProgramAdd>,%s,%s,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3], f[4], f[5]);
    case WPS_SHADOW:
      return install_log_printf("<WPSShadowAdd>,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3]);
    default:
      return install_log_printf("<WPSObjectAdd>,%s,%s,%s,%s,%s\r\n", f[0], f[1], f[2], f[3], f[4]);
  }
}

static void report_store_failure(const char* title, const char* object_id, ERRORID error) {
  char drive_root[4] = "C:\\";
  drive_root[0] = boot_drive_letter[0];
  char cause[128];
  write_failure_cause(cause, sizeof cause, drive_root, APIRET(error));
  char name[320];
  if (present(object_id)) snprintf(name, sizeof name, "\"%s\" %s", title, object_id);
  else snprintf(name, sizeof name, "\"%s\"", title);
  write_error_box("The Workplace Shell object %s could not be created: %s. Installation aborted!", name, cause);
}

// One entry: announced when new, created, logged. 0 when the installation goes on.
static int create_and_log(int kind, char** f) {
  const char* object_id = f[object_id_field[kind]];
  if (present(object_id) && WinQueryObject(object_id) == NULLHANDLE &&
      install_log_printf("<WPSNew>,%s\r\n", object_id) != 0)
    return 1;
  HAB anchor = WinQueryAnchorBlock(current_page_window);
  WinGetLastError(anchor);  // a stale error must not be taken for this entry's
  if (create_entry(kind, f) == NULLHANDLE) {
    ERRORID error = WinGetLastError(anchor);
    if (error == ERROR_DISK_FULL || error == ERROR_WRITE_FAULT) {
      report_store_failure(f[0], object_id, error);
      return 1;
    }
  }
  return log_entry(kind, f);
}

// One list: expanded as a whole, then split at commas; an entry of `size` fields is
// complete at its size-th comma, and the text after the last complete entry is the
// final entry, created whatever it holds.
static int create_list(const char* field, int kind, int size) {
  if (!present(field)) return 0;
  char* copy = expand_variables(field);
  static char empty[] = "";
  char* fields[6];
  int commas = 0, failed = 0;
  for (int i = 0; i < 6; i++) fields[i] = empty;
  fields[0] = copy;
  for (char* p = copy; *p != '\0' && !failed; p++) {
    if (*p != ',') continue;
    *p = '\0';
    if (++commas == size) {
      failed = create_and_log(kind, fields);
      commas = 0;
      for (int i = 0; i < 6; i++) fields[i] = empty;
      fields[0] = p + 1;
    } else {
      fields[commas] = p + 1;
    }
  }
  if (!failed) failed = create_and_log(kind, fields);
  free(copy);
  return failed;
}

int create_wps_objects() {
  if (create_list(wps_folder_list, WPS_FOLDER, 5) != 0 || create_list(wps_program_list, WPS_PROGRAM, 6) != 0 ||
      create_list(wps_shadow_list, WPS_SHADOW, 4) != 0 || create_list(wps_object_list, WPS_OBJECT, 5) != 0)
    return 1;
  UninstallerObject uninstaller;
  if (describe_uninstaller_object(&uninstaller)) return create_and_log(WPS_PROGRAM, uninstaller.fields);
  return 0;
}
