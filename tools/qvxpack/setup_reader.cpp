#include "tools/qvxpack/setup_reader.h"

#include <algorithm>
#include <cstdlib>

#include "tools/qvxpack/payload_writer.h"

namespace qvxpack {

namespace {

constexpr std::size_t package_numbers_window = 100;

std::size_t find_text(const std::vector<unsigned char>& image, const std::string& text) {
  auto at = std::search(image.begin(), image.end(), text.begin(), text.end());
  return at == image.end() ? std::string::npos : std::size_t(at - image.begin());
}

}  // namespace

bool has_setup_header(const std::vector<unsigned char>& image) {
  return find_text(image, header_marker) != std::string::npos;
}

bool read_setup(const std::vector<unsigned char>& image, setup_contents& out, std::string& error) {
  out = {};
  std::size_t at = find_text(image, header_marker);
  if (at == std::string::npos) {
    error = "no setup header in the file";
    return false;
  }
  std::size_t begin = at + std::char_traits<char>::length(header_marker);
  std::size_t end = std::min(image.size(), begin + max_header_text);
  std::string field;
  bool closed = false;
  for (std::size_t i = begin; i < end && !closed; ++i) {
    char c = char(image[i]);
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
  int count = out.fields.size() > 13 ? std::atoi(out.fields[13].c_str()) : 0;
  for (int p = 0; p < count && p < max_packages; ++p) {
    std::string marker = package_marker_prefix + std::to_string(p);
    std::size_t found = find_text(image, marker);
    if (found == std::string::npos) {
      error = "the marker of package " + std::to_string(p) + " is missing";
      return false;
    }
    std::size_t numbers = found + marker.size();
    std::size_t limit = std::min(image.size(), numbers + package_numbers_window);
    std::string text(image.begin() + long(numbers), image.begin() + long(limit));
    std::size_t tilde = text.find('~');
    if (tilde == std::string::npos) {
      error = "the numbers of package " + std::to_string(p) + " are not closed by '~'";
      return false;
    }
    setup_package package;
    package.file_count = std::atoi(text.c_str());
    std::size_t dash = text.find('-');
    package.size = dash < tilde ? std::atol(text.c_str() + dash + 1) : 0;
    package.offset = long(numbers + tilde + 1);
    out.packages.push_back(package);
  }
  return true;
}

}  // namespace qvxpack
