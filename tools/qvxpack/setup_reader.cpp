/*
 * Reads an installer the way its stub does. The first occurrence of the header marker gives the
 * header, whose fields are split on '-' up to the first '~', and field 13 says how many packages
 * to look for. Each package is then found by the first occurrence of its own marker, and its file
 * count, archive size and archive offset come from the numbers behind that marker.
 */
#include "tools/qvxpack/setup_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "tools/qvxpack/host_file.h"
#include "tools/qvxpack/payload_writer.h"

namespace qvxpack {

namespace {

// The numbers behind a package marker must be closed by '~' within this many bytes.
constexpr std::size_t package_numbers_window = 100;

}  // namespace

bool has_setup_header(std::FILE* file) { return find_in_file(file, header_marker) != std::string::npos; }

bool read_setup(std::FILE* file, setup_contents& out, std::string& error) {
  out = {};
  std::size_t at = find_in_file(file, header_marker);
  if (at == std::string::npos) {
    error = "no setup header in the file";
    return false;
  }
  std::string header = read_file_at(file, at + std::char_traits<char>::length(header_marker), max_header_text);
  std::string field;
  bool closed = false;
  // The header is split on each '-' and stops at the first '~': "A-B~" gives the fields "A" and
  // "B".
  for (std::size_t i = 0; i < header.size() && !closed; ++i) {
    char c = header[i];
    if (c == '-' || c == '~') {
      out.fields.push_back(field);
      field.clear();
      closed = c == '~';
    } else {
      field += c;
    }
  }
  if (!closed) {
    error = "the setup header has no '~' within " + std::to_string(max_header_text) + " bytes";
    return false;
  }
  // Fewer than 14 fields, or text that is not a number, give a count of 0 and so no packages; the
  // count is also capped at max_packages.
  int count = out.fields.size() > 13 ? std::atoi(out.fields[13].c_str()) : 0;
  for (int p = 0; p < count && p < max_packages; ++p) {
    std::string marker = package_marker_prefix + std::to_string(p);
    std::size_t found = find_in_file(file, marker);
    if (found == std::string::npos) {
      error = "the marker of package " + std::to_string(p) + " is missing";
      return false;
    }
    std::size_t numbers = found + marker.size();
    std::string text = read_file_at(file, numbers, package_numbers_window);
    std::size_t tilde = text.find('~');
    if (tilde == std::string::npos) {
      error = "the numbers of package " + std::to_string(p) + " are not closed by '~'";
      return false;
    }
    // "3-4096~" gives file count 3, size 4096 and an offset 7 bytes past the end of the marker;
    // without a '-' before the '~', the size is 0.
    setup_package package;
    package.file_count = std::atoi(text.c_str());
    std::size_t dash = text.find('-');
    package.size = dash < tilde ? std::atol(text.c_str() + dash + 1) : 0;
    package.offset = long(numbers + tilde + 1);
    out.packages.push_back(package);
  }
  return true;
}

bool read_setup(const std::vector<unsigned char>& image, setup_contents& out, std::string& error) {
  file_handle file = memory_file(image);
  if (!file) {
    error = "cannot read the installer from memory";
    return false;
  }
  return read_setup(file.get(), out, error);
}

}  // namespace qvxpack
