// Checking the program given as an installer's stub before anything is packed.
#pragma once

#include <string>

namespace qvxpack {

struct stub_facts {
  bool ours = false;             // carries the installer stub's mark
  bool debug_info = false;       // carries debug sections (the installer grows by them)
};

// Scans the file at `path`. Returns false with a message when it cannot be read.
bool inspect_stub(const std::string& path, stub_facts& facts, std::string& error);

}  // namespace qvxpack
