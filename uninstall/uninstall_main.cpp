// The uninstaller's start: the boot drive, the setup title (from the own file's setup
// header when it carries one, else made from the installed product's name), the install
// log, then the pages or, with /S, the removal alone.
#include "uninstall/uninstall.h"

#include "ace/ace_reader.h"
#include "core/messages.h"
#include "core/payload.h"
#include "core/startup.h"
#include "core/state.h"
#include "install/text_case.h"
#include "install/uninstaller_copy.h"
#include "uninstall/uninstall_outcome.h"
#include "uninstall/uninstall_plan.h"
#include "uninstall/uninstall_run.h"
#include "uninstall/uninstall_wizard.h"
#include "platform/crt.h"

namespace {

const int default_picture_width = 100, default_picture_height = 275;

bool has_option(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; i++)
    if (compare_no_case(argv[i], option) == 0) return true;
  return false;
}

// The setup header of the own file, when it has one (SETUP.EXE /U); the payload-less
// copy has none and gets its title from the product it removes.
void load_own_header() {
  char* marker = decode_marker(header_marker_nibbles);
  bool present = marker != nullptr && own_executable_stream != nullptr && find_marker(marker) >= 0;
  free(marker);
  if (present) load_setup_header();
  if (picture_width == 0 || picture_height == 0) {
    picture_width = default_picture_width;
    picture_height = default_picture_height;
  }
}

void name_setup_title() {
  if (setup_title != nullptr || uninstall_plan.product_name.empty()) return;
  std::string title = uninstall_plan.product_name + " Setup";
  setup_title = strdup(title.c_str());
}

int run_silently() {
  int status = perform_uninstall();
  const char* product = uninstall_plan.product_name.c_str();
  if (status == UNINSTALL_REMOVED) printf("%s %s has been removed.\n", product, uninstall_plan.product_version.c_str());
  else printf("%s %s could not be removed completely; run the uninstaller again to finish.\n", product, uninstall_plan.product_version.c_str());
  for (const std::string& line : undo_kept) printf("Kept: %s\n", line.c_str());
  if (undo_restart_needed) printf("Restart the computer for the changes to take effect.\n");
  return status;
}

}  // namespace

bool uninstall_requested(int argc, char** argv) {
  if (has_option(argc, argv, "/U")) return true;
  // Starting the copy in the product directory is starting the uninstaller.
  const char* name = argc > 0 ? argv[0] : "";
  for (const char* p = name; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return compare_no_case(name, uninstaller_file_name) == 0;
}

int run_uninstaller(int argc, char** argv) {
  bool silent = has_option(argc, argv, "/S");
  load_own_header();
  query_boot_drive();
  ace_crc32_init();
  int plan = read_uninstall_plan();
  name_setup_title();
  if (plan != PLAN_READY) {
    char text[512];
    if (plan == PLAN_NOTHING_INSTALLED)
      snprintf(text, sizeof text, "Nothing is installed: the install log names no installation to remove.");
    else
      snprintf(text, sizeof text, "The install log \"%s\" cannot be read.", install_log_path);
    if (silent) printf("%s\n", text);
    else message_box("%s", text);
    return plan == PLAN_NOTHING_INSTALLED ? UNINSTALL_NOTHING_INSTALLED : UNINSTALL_FAILED;
  }
  return silent ? run_silently() : run_uninstall_wizard();
}
