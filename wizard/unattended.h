// The unattended installation: SETUP.EXE /R:FILE (or /R FILE) installs from a response
// file with the wizard's own steps, showing no page, message box or prompt; what a box
// would have said goes to standard error and to the response log.
#pragma once

#include "core/outcome.h"
#include "platform/os2.h"

// Exit statuses of an unattended run beside the start-up statuses 1 to 4.
enum {
  UNATTENDED_INSTALLED = EXIT_WIZARD_ENDED,       // installed (and the restart requested when asked)
  UNATTENDED_FAILED = EXIT_INSTALLATION_FAILED,  // failed or aborted; what it copied is deleted again
  UNATTENDED_RESTART_NEEDED = 6,   // installed, CONFIG.SYS changed, no restart requested
  UNATTENDED_BAD_RESPONSE = 8,     // bad response file or command line; nothing touched
};

// Takes the response-file option of the command line. Returns 1 when it is given, and
// from then on no box is shown; 0 when the command line has no such option. A malformed
// option ends the process with UNATTENDED_BAD_RESPONSE.
int take_response_file_option(int argc, char** argv);

// Runs the installation from the response file; start-up is done. Returns the exit status.
int run_unattended(HAB anchor_block);
