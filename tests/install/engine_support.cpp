/*
 * Supplies the file helpers of the in-process tests. host maps OS/2 paths on the test machine to
 * host paths through os2::host_path. read_file and write_file move whole files as bytes.
 * open_test_log and close_test_log bracket a test's install log, and close_test_log returns the
 * log already split by crlf_lines.
 */
#include "engine_support.h"

#include <fstream>
#include <sstream>

#include "platform/machine.h"
#include "core/state.h"

namespace enginetest {

fs::path host(const std::string& os2_path) {
  auto path = os2::host_path(os2_path.c_str());
  // Yields an empty path when the OS/2 path has no host mapping.
  return path ? fs::path(*path) : fs::path();
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  // A missing file reads as an empty string.
  return out.str();
}

void write_file(const fs::path& file, const std::string& bytes) {
  // Creates the parent directories first, so a test can write into a drive folder that does not
  // exist yet.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void open_test_log() {
  install_log_stream = os2_fopen("C:\\ENGINE.LOG", "wb");
}

std::vector<std::string> close_test_log() {
  if (install_log_stream != nullptr) std::fclose(install_log_stream);
  install_log_stream = nullptr;
  return crlf_lines(read_file(host("C:\\ENGINE.LOG")));
}

std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  // "A\r\nB" gives "A" and "B<no CRLF>". Empty input gives no lines.
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(start) + "<no CRLF>");
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Returns a heap copy of the value; null stays null.
char* header_text(const char* value) { return value ? strdup(value) : nullptr; }

std::time_t host_time(std::uint32_t stamp) {
  std::tm t{};
  // Uses the DOS packed stamp: year since 1980 in bits 25–31, month in 21–24, day in 16–20, hour
  // in 11–15, minute in 5–10, and seconds divided by two in 0–4. A seconds field of 15 gives 30 s.
  t.tm_year = (int)(stamp >> 25) + 80;
  t.tm_mon = (int)((stamp >> 21) & 15) - 1;
  t.tm_mday = (int)((stamp >> 16) & 31);
  t.tm_hour = (int)((stamp >> 11) & 31);
  t.tm_min = (int)((stamp >> 5) & 63);
  t.tm_sec = (int)(stamp & 31) * 2;
  // -1 lets mktime work out daylight saving time for that local date.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

}  // namespace enginetest
