// qvxpack: builds Lumetra Quorvix installers (the stub with a setup header and one ACE
// archive per package) and lists, tests and extracts installers and ACE archives.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/qvxpack/commands.h"

namespace {

// Printed to standard output for --help, and to standard error after every usage error.
const char usage[] =
    "usage: qvxpack build --stub STUB --out SETUP MANIFEST\n"
    "       qvxpack list SETUP|ARCHIVE\n"
    "       qvxpack test SETUP|ARCHIVE\n"
    "       qvxpack extract SETUP|ARCHIVE [-p N] -d DIR\n"
    "\n"
    "  build    packs the packages the manifest describes and writes the installer SETUP:\n"
    "           the stub STUB followed by the setup header and one ACE archive per package\n"
    "  list     shows the setup header and every entry of every package (or of ARCHIVE)\n"
    "  test     decodes every entry with the installer's own decoder and checks its CRC\n"
    "  extract  unpacks every package, or package N only, into DIR; never writes outside\n"
    "           DIR and never replaces a file that exists\n"
    "\n"
    "options:\n"
    "  --progress, --no-progress   show a progress line on long work (default: when\n"
    "                              standard error is a terminal)\n"
    "  --help                      this text\n"
    "\n"
    "exit codes: 0 success, 1 a damaged entry or one not extracted, 2 bad input or usage.\n"
    "The manifest format is described in tools/qvxpack/README.md.\n";

// All usage errors share one exit code and print the full usage after the message.
int usage_error(const std::string& message) {
  std::cerr << "qvxpack: " << message << "\n" << usage;
  return qvxpack::exit_bad_input;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage_error("no command given");
  // Progress defaults to whether file descriptor 2 is a terminal; --progress and --no-progress
  // override it, and the last one given wins.
  qvxpack::command_io io{std::cout, std::cerr, isatty(2) != 0};
  std::string command, stub, out, dir;
  std::vector<std::string> operands;
  int package = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the option's value by advancing i, so "--stub --out" makes
    // "--out" the stub; returns false when the option is last.
    auto value = [&](std::string& target) {
      if (i + 1 >= args.size()) return false;
      target = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return qvxpack::exit_ok;
    } else if (arg == "--progress") {
      io.progress = true;
    } else if (arg == "--no-progress") {
      io.progress = false;
    } else if (arg == "--stub") {
      if (!value(stub)) return usage_error("--stub needs a file");
    } else if (arg == "--out") {
      if (!value(out)) return usage_error("--out needs a file");
    } else if (arg == "-d") {
      if (!value(dir)) return usage_error("-d needs a directory");
    } else if (arg == "-p") {
      // Only one or two decimal digits are accepted, so package is 0..99 and atoi cannot overflow;
      // "05" gives 5 and "007" is rejected.
      std::string number;
      if (!value(number) || number.empty() || number.size() > 2 ||
          number.find_first_not_of("0123456789") != std::string::npos)
        return usage_error("-p needs a package number");
      package = std::atoi(number.c_str());
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is not an option and falls through to become the command or an operand.
      return usage_error("unknown option " + arg);
    } else if (command.empty()) {
      // The first argument that is not an option is the command wherever it appears, so options
      // and operands may come in any order.
      command = arg;
    } else {
      operands.push_back(arg);
    }
  }
  bool building = command == "build", extracting = command == "extract";
  // Options are matched against the command only after the whole line is read.
  if (!building && !(stub.empty() && out.empty()))
    return usage_error("--stub and --out belong to build");
  // package stays -1 unless -p was given.
  if (!extracting && (!dir.empty() || package >= 0))
    return usage_error("-d and -p belong to extract");
  if (building) {
    if (stub.empty() || out.empty() || operands.size() != 1)
      return usage_error("build needs --stub STUB --out SETUP and one MANIFEST");
    return qvxpack::run_build(stub, out, operands[0], io);
  }
  if (command == "list" || command == "test" || extracting) {
    if (operands.size() != 1) return usage_error(command + " needs one SETUP or ARCHIVE");
    if (command == "list") return qvxpack::run_list(operands[0], io);
    if (command == "test") return qvxpack::run_test(operands[0], io);
    // The operand count is checked before the missing -d, so that error is reported first.
    if (dir.empty()) return usage_error("extract needs -d DIR");
    return qvxpack::run_extract(operands[0], package, dir, io);
  }
  // The command is empty when only options were given, for example "qvxpack --progress".
  return usage_error(command.empty() ? "no command given" : "unknown command " + command);
}
