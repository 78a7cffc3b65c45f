// Writes installer payloads: the setup header and the package archives that follow the
// installer stub's program image, each behind its plain-text marker.
//
//   KELPAR-HEADER<field 0>-<field 1>-...-<field n>~
//   KELPAR-ACE0<file count>-<archive size>~<archive bytes>
//   KELPAR-ACE1...
//
// The stub finds every marker by the first occurrence in its file, so the writer refuses
// anything that would make a marker's first occurrence land somewhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qvxpack {

inline constexpr const char header_marker[] = "KELPAR-HEADER";
inline constexpr const char package_marker_prefix[] = "KELPAR-ACE";

// The stub's limits: the header text (fields and '~') must end within this many bytes
// after the header marker, and it keeps at most this many packages.
inline constexpr std::size_t max_header_text = 32384;
inline constexpr int max_packages = 18;
// The stub needs the fields up to the package count (index 13).
inline constexpr std::size_t min_header_fields = 14;

struct payload_package {
  int file_count = 0;                    // number of files in the archive
  std::vector<unsigned char> archive;    // one complete ACE archive
};

// The header text behind the marker: the fields joined by '-' and ended by '~'. Returns
// false with a message when a field holds '-' or '~', when there are fewer than 14
// fields, or when the text is too long for the stub.
bool format_setup_header(const std::vector<std::string>& fields, std::string& text,
                         std::string& error);

// The payload bytes: header marker, the header text as given (not checked, so that
// tests can write damaged headers), then each package with its marker and numbers.
std::vector<unsigned char> build_payload(const std::string& header_text,
                                         const std::vector<payload_package>& packages);

// Checks a complete installer image (stub + payload) with `package_count` packages:
// the first occurrence of every marker must be the one the payload put there. The
// stub must not contain a marker itself, and no archive may contain the marker of a
// later package.
bool check_installer_image(const std::vector<unsigned char>& image, std::size_t stub_size,
                           int package_count, std::string& error);

// Whether an installer could be written to `out_path`: its directory exists and takes
// new files, and the path is not a directory. Returns false with the cause.
bool check_output_path(const std::string& out_path, std::string& error);

// Writes an installer piece by piece into a temporary file beside its target (SETUP.part),
// which replaces the target only when everything is written and checked; anything
// else leaves no file behind. Each step returns false with a message naming the
// target and the cause.
class installer_writer {
 public:
  installer_writer() = default;
  installer_writer(const installer_writer&) = delete;
  installer_writer& operator=(const installer_writer&) = delete;
  ~installer_writer();

  bool open(const std::string& out_path, std::string& error);   // check_output_path first
  bool write_stub(const std::string& stub_path, std::string& error);
  bool write_header(const std::string& header_text, std::string& error);  // marker + text
  bool write_package(int number, const payload_package& package, std::string& error);
  // A package's marker and numbers, for an archive that follows through write().
  bool write_package_intro(int number, int file_count, std::uint64_t archive_size, std::string& error);
  bool write(const void* data, std::size_t size, std::string& error);
  // With `check`, the written image is verified (as check_installer_image) first.
  bool finish(int package_count, bool check, std::string& error);

 private:
  bool fail(const std::string& what, std::string& error);
  std::string out_path_, temp_path_;
  std::FILE* file_ = nullptr;
  std::size_t written_ = 0, stub_size_ = 0;
};

// Writes `stub_path` followed by the payload to `out_path` (made executable). With
// `check` set the image is verified first (check_installer_image); the output is
// written to a temporary file beside it and renamed, so a failure leaves nothing
// half-written. Returns false with a message on any failure.
bool write_installer(const std::string& stub_path, const std::vector<unsigned char>& payload,
                     int package_count, const std::string& out_path, std::string& error,
                     bool check = true);

// The common case: a well-formed header from its fields plus the packages.
bool write_installer(const std::string& stub_path, const std::vector<std::string>& fields,
                     const std::vector<payload_package>& packages, const std::string& out_path,
                     std::string& error);

}  // namespace qvxpack
