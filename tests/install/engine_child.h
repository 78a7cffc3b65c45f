// A whole installation run in a child process of this test program, on a machine of
// its own: the child loads the payload of an installer image, drives install_thread with
// a page window on its main thread that does what the wizard does with the worker
// messages, and ends. The parent can wait for it or kill it at any moment.
//
// Child settings (environment): QVX_ENGINE_INSTALLER (host path of the image),
// QVX_ENGINE_USER_PATH, QVX_ENGINE_SELECT ("0,1": packages to install),
// QVX_ENGINE_ACTIVATE (0/1), QVX_ENGINE_ABORT_AT (press "Exit Installation" when files
// done reaches this count), QVX_ENGINE_REMOVE (yes/no: the answer to the removal
// question). The child prints "progress=N state=S failure=F" on standard output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

namespace enginetest {

struct ChildResult {
  int exit_code = -1;  // or 128 + signal
  std::string out, err;
};

// Starts the child with OS2_MACHINE=machine, OS2_PM=headless and the settings; its
// output goes to files in `work`.
pid_t start_child(const std::filesystem::path& machine, const std::filesystem::path& work,
                  const std::map<std::string, std::string>& settings);
// Waits for the child and collects its output.
ChildResult wait_child(pid_t child, const std::filesystem::path& work);

inline ChildResult run_child(const std::filesystem::path& machine, const std::filesystem::path& work,
                             const std::map<std::string, std::string>& settings) {
  return wait_child(start_child(machine, work, settings), work);
}

}  // namespace enginetest
