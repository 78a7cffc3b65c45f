// How the run ended, as the process's exit status tells it.
#pragma once

enum {
  EXIT_WIZARD_ENDED = 0,         // installed, or the wizard was left before installing
  EXIT_INSTALLATION_FAILED = 5,  // the installation failed or was aborted
};

// The exit status for the end of the wizard, from the installation state.
int installer_exit_status();
