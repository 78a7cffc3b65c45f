// Support for the engine's in-process tests: host paths of the test machine's drives,
// an install log written to a file of the machine, and setup header fields set per test.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;

// The host path of an OS/2 path on the test machine ("C:\CONFIG.SYS").
fs::path host(const std::string& os2_path);
std::string read_file(const fs::path& file);
void write_file(const fs::path& file, const std::string& bytes);

// Opens a fresh install log "C:\ENGINE.LOG" as the install log stream.
void open_test_log();
// Closes it and returns its lines (without their CR LF; a line without CR LF keeps a
// trailing "<no CRLF>" marker so that a wrong line end shows).
std::vector<std::string> close_test_log();

// The host time of a DOS stamp (local time), as the machine gives it to files.
std::time_t host_time(std::uint32_t stamp);

// Splits bytes at CR LF (same marker rule as above).
std::vector<std::string> crlf_lines(const std::string& bytes);

// Sets a setup header string field for the test (a heap copy that is never freed, as
// the header's own values are); null stays null.
char* header_text(const char* value);

}  // namespace enginetest
