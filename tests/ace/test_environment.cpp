// Error boxes of the reader and decompressor go through the headless PM, whose user
// answers every box with its default button (each box prints a "[MessageBox] ..." line);
// the whole program gets a machine of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/installer_run.h"
#include "platform/pm/test_driver.h"

namespace {

class MachineEnvironment : public ::testing::Environment {
 public:
  MachineEnvironment() {
    qvxtest::write_machine_ini(machine_.path(), 'C');
    setenv("OS2_MACHINE", machine_.path().c_str(), 1);
    setenv("OS2_PM", "headless", 1);
    unsetenv("OS2_PM_SCRIPT");
  }

  void SetUp() override { pm::test::use_script(""); }

 private:
  qvxtest::temp_dir machine_;
};

::testing::Environment* const machine_environment =
    ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

}  // namespace
