// The unit tests call product code that reaches the platform (message boxes in death
// tests, drive queries): give the whole test program a headless PM and a machine of
// its own in a temporary directory, set before the platform is first used. Its boot
// drive is D, so that start-up code run here shows the drive letter it puts in place.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/installer_run.h"

namespace {

class MachineEnvironment : public ::testing::Environment {
 public:
  MachineEnvironment() {
    qvxtest::write_machine_ini(machine_.path(), 'D', "D = 14\nC = 123456789");
    setenv("OS2_MACHINE", machine_.path().c_str(), 1);
    setenv("OS2_PM", "headless", 1);
    unsetenv("OS2_PM_SCRIPT");
  }

 private:
  qvxtest::temp_dir machine_;
};

// Registered during static initialisation, before any test or platform call runs.
::testing::Environment* const machine_environment =
    ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

}  // namespace
