// A fresh emulated machine in a temporary directory for each test, and small host-side
// helpers to arrange and inspect its drives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/machine.h"

class MachineTest : public ::testing::Test {
 protected:
  std::string dir;  // the machine directory

  void SetUp() override {
    char pattern[] = "/tmp/qvx-machine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
  }

  // Writes machine.ini (and nothing else) and points the layer at the machine.
  void machine(const std::string& ini) {
    put_file(dir + "/machine.ini", ini);
    os2::use_machine_for_tests(dir);
  }
  // A machine with drive C (boot) and drive D, both inside the machine directory.
  void standard_machine(const std::string& extra = "") {
    machine("[system]\nboot_drive = C\n[drives]\nC =\nD =\n" + extra);
  }

  static void put_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool host_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  std::string c(const std::string& rel = "") const { return dir + "/C" + (rel.empty() ? "" : "/" + rel); }
  std::string d(const std::string& rel = "") const { return dir + "/D" + (rel.empty() ? "" : "/" + rel); }
};
