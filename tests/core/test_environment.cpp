// The unit tests call product code that reaches the platform (message boxes in death
// tests, drive queries): give the whole test program a headless PM and a machine of
// its own in a temporary directory, set before the platform is first used (it reads
// the environment at its first call). Its boot drive is D, so that start-up code run
// here shows the drive letter it puts in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/installer_run.h"

namespace {

class MachineEnvironment : public ::testing::Environment {
 public:
  // Runs before the first test (not when tests are only listed).
  void SetUp() override {
    // Death tests start a fresh process: the PM layer's threads do not survive a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A death test's child process inherits the machine of the test program.
    if (std::getenv("QVXTEST_CORE_MACHINE")) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "qvxtest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    machine_ = pattern;
    qvxtest::write_machine_ini(machine_, 'D', "D = 14\nC = 300000");
    setenv("OS2_MACHINE", machine_.c_str(), 1);
    setenv("QVXTEST_CORE_MACHINE", machine_.c_str(), 1);
    setenv("OS2_PM", "headless", 1);
    unsetenv("OS2_PM_SCRIPT");
  }
  // Removed here, not in a destructor: a child that exits must leave the machine alone.
  void TearDown() override {
    std::error_code ignored;
    if (!machine_.empty()) std::filesystem::remove_all(machine_, ignored);
  }

 private:
  std::filesystem::path machine_;
};

// Registered during static initialisation; set up before any test runs.
::testing::Environment* const machine_environment =
    ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

}  // namespace
