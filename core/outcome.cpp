/*
 * Turns the installation state shared with the wizard into the process exit status.
 */
#include "core/outcome.h"

#include "core/state.h"

int installer_exit_status() {
  return installation_state == INSTALL_ABORTED ? EXIT_INSTALLATION_FAILED : EXIT_WIZARD_ENDED;
}
