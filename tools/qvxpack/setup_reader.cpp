#include "tools/qvxpack/setup_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "tools/qvxpack/payload_writer.h"

namespace qvxpack {

namespace {

constexpr std::size_t package_numbers_window = 100;

// File offset of the first occurrence of `text`, or npos; read in overlapping pieces.
std::size_t find_text(std::FILE* file, std::string_view text) {
  constexpr std::size_t piece = 64 * 1024;
  std::vector<char> window(piece + text.size());
  std::size_t kept = 0, window_offset = 0;
  if (std::fseek(file, 0, SEEK_SET) != 0) return std::string::npos;
  for (;;) {
    std::size_t n = std::fread(window.data() + kept, 1, window.size() - kept, file);
    std::string_view seen(window.data(), kept + n);
    std::size_t at = seen.find(text);
    if (at != std::string_view::npos) return window_offset + at;
    if (n == 0) return std::string::npos;
    std::size_t keep = std::min(text.size() - 1, seen.size());
    std::memmove(window.data(), seen.data() + seen.size() - keep, keep);
    window_offset += seen.size() - keep;
    kept = keep;
  }
}

// Up to `count` bytes from `offset` on.
std::string read_at(std::FILE* file, std::size_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  if (std::fseek(file, long(offset), SEEK_SET) != 0) return {};
  bytes.resize(std::fread(bytes.data(), 1, count, file));
  return bytes;
}

}  // namespace

bool has_setup_header(std::FILE* file) { return find_text(file, header_marker) != std::string::npos; }

bool read_setup(std::FILE* file, setup_contents& out, std::string& error) {
  out = {};
  std::size_t at = find_text(file, header_marker);
  if (at == std::string::npos) {
    error = "no setup header in the file";
    return false;
  }
  std::string header = read_at(file, at + std::char_traits<char>::length(header_marker), max_header_text);
  std::string field;
  bool closed = false;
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
  int count = out.fields.size() > 13 ? std::atoi(out.fields[13].c_str()) : 0;
  for (int p = 0; p < count && p < max_packages; ++p) {
    std::string marker = package_marker_prefix + std::to_string(p);
    std::size_t found = find_text(file, marker);
    if (found == std::string::npos) {
      error = "the marker of package " + std::to_string(p) + " is missing";
      return false;
    }
    std::size_t numbers = found + marker.size();
    std::string text = read_at(file, numbers, package_numbers_window);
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

bool read_setup(const std::vector<unsigned char>& image, setup_contents& out, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      fmemopen(const_cast<unsigned char*>(image.data()), image.empty() ? 1 : image.size(), "rb"), &std::fclose);
  if (!file) {
    error = "cannot read the installer from memory";
    return false;
  }
  return read_setup(file.get(), out, error);
}

}  // namespace qvxpack
