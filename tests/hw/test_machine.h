// One emulated machine for the whole test program, in a fresh temporary directory:
// boot drive C with a PCI bus read from pci.txt in the machine directory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/machine.h"

namespace hwtest {

inline const std::filesystem::path& machine() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvx-hw-XXXXXX").string();
    std::filesystem::path made = mkdtemp(pattern.data());
    std::filesystem::create_directories(made / "C");
    std::ofstream(made / "machine.ini") << "[system]\nboot_drive = C\n[drives]\nC =\n"
                                           "[pci]\nsource = pci.txt\n";
    setenv("OS2_MACHINE", made.c_str(), 1);
    os2::use_machine_for_tests(made.string());
    // Removed at the end of the test program (not by children of death tests).
    static const pid_t owner = getpid();
    static const std::string* doomed = new std::string(made.string());
    std::atexit([] {
      std::error_code ignored;
      if (getpid() == owner) std::filesystem::remove_all(*doomed, ignored);
    });
    return made;
  }();
  return dir;
}

// Replaces the machine's PCI bus (the file of functions).
inline void set_pci_bus(const std::string& functions) {
  std::ofstream(machine() / "pci.txt", std::ios::binary) << functions;
}

// Writes a file onto drive C and returns its OS/2 name.
inline std::string put_file(const std::string& name, const std::string& text) {
  std::ofstream(machine() / "C" / name, std::ios::binary) << text;
  return "C:\\" + name;
}

}  // namespace hwtest
