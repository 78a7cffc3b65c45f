#include "tools/qvxpack/payload_writer.h"
#include "tools/qvxpack/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qvxpack {

namespace {

std::string package_marker(int p) { return package_marker_prefix + std::to_string(p); }

void append(std::vector<unsigned char>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Offset of the first occurrence of `needle` in `image`, or npos.
std::size_t first_occurrence(const std::vector<unsigned char>& image, const std::string& needle) {
  auto found = std::search(image.begin(), image.end(), needle.begin(), needle.end());
  return found == image.end() ? std::string::npos : std::size_t(found - image.begin());
}


}  // namespace

bool format_setup_header(const std::vector<std::string>& fields, std::string& text,
                         std::string& error) {
  if (fields.size() < min_header_fields) {
    error = "the setup header needs at least " + std::to_string(min_header_fields) +
            " fields (up to the package count), got " + std::to_string(fields.size());
    return false;
  }
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].find_first_of("-~") != std::string::npos) {
      error = "setup header field " + std::to_string(i) + " contains '-' or '~': " + fields[i];
      return false;
    }
    out += fields[i];
    out += i + 1 < fields.size() ? '-' : '~';
  }
  if (out.size() > max_header_text) {
    error = "the setup header text is " + std::to_string(out.size()) +
            " bytes long; the installer reads at most " + std::to_string(max_header_text);
    return false;
  }
  text = std::move(out);
  return true;
}

std::vector<unsigned char> build_payload(const std::string& header_text,
                                         const std::vector<payload_package>& packages) {
  std::vector<unsigned char> out;
  append(out, header_marker);
  append(out, header_text);
  for (std::size_t p = 0; p < packages.size(); ++p) {
    append(out, package_marker(int(p)));
    append(out, std::to_string(packages[p].file_count) + "-" +
                    std::to_string(packages[p].archive.size()) + "~");
    out.insert(out.end(), packages[p].archive.begin(), packages[p].archive.end());
  }
  return out;
}

bool check_installer_image(const std::vector<unsigned char>& image, std::size_t stub_size,
                           int package_count, std::string& error) {
  std::size_t header = first_occurrence(image, header_marker);
  if (header == std::string::npos) {
    error = "the image has no setup header marker";
    return false;
  }
  if (header < stub_size) {
    error = "the stub already contains the setup header marker (an installer with a payload?)";
    return false;
  }
  // Walk the payload as laid out and compare each package marker's place with the
  // first occurrence of its text, which is where the installer will look.
  std::size_t next = std::find(image.begin() + std::ptrdiff_t(header), image.end(), '~') -
                     image.begin() + 1;
  for (int p = 0; p < package_count; ++p) {
    std::string marker = package_marker(p);
    std::size_t numbers = next + marker.size();
    if (numbers > image.size() ||
        !std::equal(marker.begin(), marker.end(), image.begin() + std::ptrdiff_t(next))) {
      error = "the marker of package " + std::to_string(p) + " is not where the payload needs it";
      return false;
    }
    if (first_occurrence(image, marker) != next) {
      error = "the marker of package " + std::to_string(p) +
              " also occurs earlier in the file (in the stub, the header or an earlier archive)";
      return false;
    }
    // "<file count>-<archive size>~", then the archive.
    std::size_t size = 0;
    std::size_t at = numbers;
    while (at < image.size() && image[at] != '-' && image[at] != '~') ++at;
    while (++at < image.size() && image[at] >= '0' && image[at] <= '9') {
      size = size * 10 + std::size_t(image[at] - '0');
    }
    if (at >= image.size() || image[at] != '~' || image.size() - at - 1 < size) {
      error = "package " + std::to_string(p) + " is cut short or its numbers are damaged";
      return false;
    }
    next = at + 1 + size;
  }
  return true;
}

bool check_output_path(const std::string& out_path, std::string& error) {
  namespace fs = std::filesystem;
  fs::path parent = fs::path(out_path).parent_path();
  if (parent.empty()) parent = ".";
  struct stat info {};
  const char* cause = nullptr;
  if (out_path.empty() || out_path.back() == '/') cause = "no file name given";
  else if (::stat(out_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) cause = "it is a directory";
  else if (::stat(parent.c_str(), &info) != 0) cause = errno == ENOENT ? "its directory does not exist" : std::strerror(errno);
  else if (!S_ISDIR(info.st_mode)) cause = "its directory is not a directory";
  else if (::access(parent.c_str(), W_OK | X_OK) != 0) cause = std::strerror(errno);
  if (!cause) return true;
  error = "cannot write " + out_path + ": " + cause;
  return false;
}

bool write_installer(const std::string& stub_path, const std::vector<unsigned char>& payload,
                     int package_count, const std::string& out_path, std::string& error,
                     bool check) {
  std::vector<unsigned char> image;
  if (!read_whole_file(stub_path, image, error)) return false;
  std::size_t stub_size = image.size();
  image.insert(image.end(), payload.begin(), payload.end());
  if (check && !check_installer_image(image, stub_size, package_count, error)) return false;

  namespace fs = std::filesystem;
  std::string temp_path = out_path + ".part";
  {
    std::ofstream out(temp_path, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size())) ||
        !out.flush()) {
      error = "cannot write " + out_path + " (through " + temp_path + "): " + std::strerror(errno);
      std::error_code ignored;
      fs::remove(temp_path, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::permissions(temp_path,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  if (!ec) fs::rename(temp_path, out_path, ec);
  if (ec) {
    error = "cannot create " + out_path + ": " + ec.message();
    std::error_code ignored;
    fs::remove(temp_path, ignored);
    return false;
  }
  return true;
}

bool write_installer(const std::string& stub_path, const std::vector<std::string>& fields,
                     const std::vector<payload_package>& packages, const std::string& out_path,
                     std::string& error) {
  if (packages.size() > std::size_t(max_packages)) {
    error = "an installer holds at most " + std::to_string(max_packages) + " packages, got " +
            std::to_string(packages.size());
    return false;
  }
  std::string text;
  if (!format_setup_header(fields, text, error)) return false;
  if (fields[13] != std::to_string(packages.size())) {
    error = "setup header field 13 (package count) is \"" + fields[13] + "\" but " +
            std::to_string(packages.size()) + " packages are given";
    return false;
  }
  return write_installer(stub_path, build_payload(text, packages), int(packages.size()),
                         out_path, error);
}

}  // namespace qvxpack
