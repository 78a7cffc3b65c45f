// The qvxpack commands, each returning the process exit code: 0 success, 1 a check
// failed (a damaged entry, an entry not extracted), 2 bad input or usage.
#pragma once

#include <ostream>
#include <string>

namespace qvxpack {

enum { exit_ok = 0, exit_failed = 1, exit_bad_input = 2 };

struct command_io {
  std::ostream& out;
  std::ostream& err;
  bool progress = false;  // show a progress line on err during long work
};

int run_build(const std::string& stub_path, const std::string& out_path,
              const std::string& manifest_path, command_io& io);
int run_list(const std::string& path, command_io& io);
int run_test(const std::string& path, command_io& io);
// package < 0: every package of an installer (or the one archive).
int run_extract(const std::string& path, int package, const std::string& dir, command_io& io);

}  // namespace qvxpack
