// The engine's tests work on an emulated machine of their own (boot drive C, drives C
// and D) with a headless PM, set before the platform is first used. A child run of this
// program (see engine_child.h) keeps the machine its parent gave it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/installer_run.h"

namespace {

class MachineEnvironment : public ::testing::Environment {
 public:
  MachineEnvironment() {
    if (std::getenv("QVX_ENGINE_CHILD") != nullptr) return;
    qvxtest::write_machine_ini(machine_.path(), 'C');
    setenv("OS2_MACHINE", machine_.path().c_str(), 1);
    setenv("OS2_PM", "headless", 1);
    unsetenv("OS2_PM_SCRIPT");
  }

 private:
  qvxtest::temp_dir machine_;
};

::testing::Environment* const machine_environment =
    ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

}  // namespace
