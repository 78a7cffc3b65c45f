// Included first, before any product header (those may map the C runtime's path
// calls to the machine).
//
// Shared by the fuzz targets that need files: one emulated machine in a fresh temporary
// directory for the whole fuzzing process, and a way to put bytes into a file on it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/machine.h"

namespace fuzz {

// Makes the machine once; later calls do nothing.
inline void use_temporary_machine() {
  static bool made = false;
  if (made) return;
  char pattern[] = "/tmp/qvx-fuzz-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) std::abort();
  os2::use_machine_for_tests(dir);
  made = true;
}

// Replaces the contents of an OS/2 file (its directories are made as needed).
inline void write_machine_file(const char* os2_path, const std::uint8_t* data, size_t size) {
  auto host = os2::host_path(os2_path);
  if (!host) std::abort();
  std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
  FILE* file = std::fopen(host->c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

// A host stream that swallows whatever is written (for logs nobody reads).
inline FILE* scratch_log() {
  static FILE* log = std::fopen("/dev/null", "wb");
  return log;
}

}  // namespace fuzz
