// Destroying a Workplace Shell object that an installation created (<WPSNew>).
#include "install/install_log.h"
#include "install/undo_changes.h"
#include "install/undo_outcome.h"
#include "platform/os2.h"
#include "platform/crt.h"

void undo_wps_object(const std::string& object_id) {
  HOBJECT object = WinQueryObject(object_id.c_str());
  // An id the shell no longer knows counts as already gone; only a failed destroy is reported, and
  // then no <WPSGone> line is logged.
  if (object != NULLHANDLE && !WinDestroyObject(object)) {
    report_failure("Workplace Shell object %s: could not be destroyed", object_id.c_str());
    return;
  }
  install_log_printf("<WPSGone>,%s\r\n", object_id.c_str());
}
