// The demo product really installed on an uninstaller machine: a machine of before with
// CONFIG.SYS, a desktop object of the user's and an older read-only file that the
// installation replaces, then the demo installer run through the wizard's pages.
#pragma once

#include <utime.h>

#include "e2e/demo_machine.h"
#include "uninstall_machine.h"

namespace uninstalltest {

const char user_store[] =
    "[object 1]\nhandle = 0x00030001\nclass = WPFolder\ntitle = Mine\nlocation = <WP_DESKTOP>\n"
    "objectid = <MINE>\nsetup = OBJECTID=<MINE>\n\n";
const char old_readme[] = "the readme of an earlier product version\r\n";

inline void arrange_demo_machine(UninstallMachine& m) {
  m.put("CONFIG.SYS", e2e::initial_config_sys);
  m.put("OS2/WPSOBJ.TXT", user_store);
  m.put("QVX/readme.txt", old_readme);
  struct utimbuf old_time = {978307200, 978307200};  // 2001-01-01: older than the archived one
  utime(m.c("QVX/readme.txt").c_str(), &old_time);
  fs::permissions(m.c("QVX/readme.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A custom installation into C:\QVX that leaves the display driver as it is (so no
// setup session writes files of its own), without a restart.
inline run_result install_demo(UninstallMachine& m) {
  return m.run(e2e::demo_installer(), {},
               std::string(e2e::to_installation_type) +
                   "336 check 363\n336 press 371\n"
                   "337 type 367 \"C:\\QVX\"\n337 press 371\n"
                   "338 check 363\n338 press 371\n"
                   "339 press 371\n" +
                   e2e::finish_later);
}

// The uninstaller's pages: remove, then "Reboot later" on the result page.
const char uninstall_through_pages[] = "400 press 371\n402 check 368\n402 press 371\n";

}  // namespace uninstalltest
