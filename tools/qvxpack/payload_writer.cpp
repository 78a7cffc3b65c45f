/*
 * Lays out installer payloads and writes installers. The setup header is formatted and checked,
 * and each package follows behind a numbered marker with its file count and archive size; the
 * result is either built whole in memory or streamed through installer_writer. installer_writer
 * must be called in the order open, write_stub, then header and packages, then finish, and it
 * counts written bytes so the stub's size is known to the check. The check reads the image back
 * and walks it as laid out, requiring each marker's first occurrence to be where the payload put
 * it. Output goes to a ".part" file that finish renames over the target.
 */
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

// What stands before a package's archive: its marker and "<file count>-<archive size>~".
std::string package_intro(int p, int file_count, std::uint64_t archive_size) {
  // Package 2 with 5 files and a 1000-byte archive gives its marker followed by "5-1000~".
  return package_marker(p) + std::to_string(file_count) + "-" + std::to_string(archive_size) + "~";
}

void append(std::vector<unsigned char>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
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
    // A '-' or '~' inside a field would split it, or end the header early, when the fields are
    // read back.
    if (fields[i].find_first_of("-~") != std::string::npos) {
      error = "setup header field " + std::to_string(i) + " contains '-' or '~': " + fields[i];
      return false;
    }
    out += fields[i];
    // Every field but the last is followed by '-' and the last by '~', so {"A", "B", "C"} gives
    // "A-B-C~".
    out += i + 1 < fields.size() ? '-' : '~';
  }
  // The length includes the closing '~', which must lie within the bytes the stub reads.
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
    append(out, package_intro(int(p), packages[p].file_count, packages[p].archive.size()));
    out.insert(out.end(), packages[p].archive.begin(), packages[p].archive.end());
  }
  return out;
}

bool check_installer_file(std::FILE* image, std::size_t stub_size, int package_count,
                          std::string& error) {
  std::size_t header = find_in_file(image, header_marker);
  if (header == std::string::npos) {
    error = "the image has no setup header marker";
    return false;
  }
  // The search returns the first occurrence, so a position inside the stub means the stub itself
  // holds the marker, and the installer would read that one.
  if (header < stub_size) {
    error = "the stub already contains the setup header marker (an installer with a payload?)";
    return false;
  }
  std::fseek(image, 0, SEEK_END);
  std::size_t image_size = std::size_t(std::ftell(image));
  // Walk the payload as laid out and compare each package marker's place with the
  // first occurrence of its text, which is where the installer will look.
  std::string header_text = read_file_at(image, header, max_header_text + 64);
  // The text read starts at the marker itself, and the first package begins right after the
  // header's '~'.
  std::size_t next = header + header_text.find('~') + 1;
  for (int p = 0; p < package_count; ++p) {
    std::string marker = package_marker(p);
    // "<marker><file count>-<archive size>~", then the archive.
    std::string numbers = read_file_at(image, next, marker.size() + 24);
    if (numbers.compare(0, marker.size(), marker) != 0) {
      error = "the marker of package " + std::to_string(p) + " is not where the payload needs it";
      return false;
    }
    // A marker that occurs anywhere before this position would be the one the installer takes.
    if (find_in_file(image, marker) != next) {
      error = "the marker of package " + std::to_string(p) +
              " also occurs earlier in the file (in the stub, the header or an earlier archive)";
      return false;
    }
    std::size_t size = 0;
    // The file count is skipped up to its '-', and the digits after it give the size: for
    // "3-4096~", at stops on the '~' with size 4096, and the archive starts one byte later.
    std::size_t at = marker.size();
    while (at < numbers.size() && numbers[at] != '-' && numbers[at] != '~') ++at;
    while (++at < numbers.size() && numbers[at] >= '0' && numbers[at] <= '9') {
      size = size * 10 + std::size_t(numbers[at] - '0');
    }
    std::size_t archive = next + at + 1;
    // The numbers must end with '~' inside the bytes read, and the archive must fit between its
    // start and the end of the image; the size is only subtracted once the start is known to lie
    // within the image.
    if (at >= numbers.size() || numbers[at] != '~' || image_size < archive || image_size - archive < size) {
      error = "package " + std::to_string(p) + " is cut short or its numbers are damaged";
      return false;
    }
    // The next package's marker must directly follow this archive.
    next = archive + size;
  }
  return true;
}

bool check_installer_image(const std::vector<unsigned char>& image, std::size_t stub_size,
                           int package_count, std::string& error) {
  // The image is read through a file handle over memory, so the same check serves images on disk
  // and in memory.
  file_handle file = memory_file(image);
  if (!file) {
    error = "cannot read the installer from memory";
    return false;
  }
  return check_installer_file(file.get(), stub_size, package_count, error);
}

bool check_output_path(const std::string& out_path, std::string& error) {
  namespace fs = std::filesystem;
  fs::path parent = fs::path(out_path).parent_path();
  // A bare file name has an empty parent, meaning the current directory.
  if (parent.empty()) parent = ".";
  struct stat info {};
  const char* cause = nullptr;
  // Only the first cause found is reported, with errno read right after the stat or access call
  // that failed; creating a file needs write and search permission on its directory.
  if (out_path.empty() || out_path.back() == '/') cause = "no file name given";
  else if (::stat(out_path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) cause = "it is a directory";
  else if (::stat(parent.c_str(), &info) != 0) cause = errno == ENOENT ? "its directory does not exist" : std::strerror(errno);
  else if (!S_ISDIR(info.st_mode)) cause = "its directory is not a directory";
  else if (::access(parent.c_str(), W_OK | X_OK) != 0) cause = std::strerror(errno);
  if (!cause) return true;
  error = "cannot write " + out_path + ": " + cause;
  return false;
}

installer_writer::~installer_writer() {
  // A writer that still holds its file did not finish, so the partial temporary file is closed and
  // removed and the target stays as it was.
  if (!file_) return;
  std::fclose(file_);
  ::unlink(temp_path_.c_str());
}

bool installer_writer::fail(const std::string& what, std::string& error) {
  error = "cannot write " + out_path_ + " (through " + temp_path_ + "): " + what;
  return false;
}

bool installer_writer::open(const std::string& out_path, std::string& error) {
  if (!check_output_path(out_path, error)) return false;
  out_path_ = out_path;
  temp_path_ = out_path + ".part";
  // "w+b" lets finish read the image back through the same handle for the check.
  file_ = std::fopen(temp_path_.c_str(), "w+b");
  if (!file_) return fail(std::strerror(errno), error);
  return true;
}

bool installer_writer::write(const void* data, std::size_t size, std::string& error) {
  if (size == 0) return true;  // an empty piece may come without data: fwrite takes none
  if (std::fwrite(data, 1, size, file_) != size) return fail(std::strerror(errno), error);
  // written_ counts every byte written, so write_stub can record where the stub ends.
  written_ += size;
  return true;
}

bool installer_writer::write_stub(const std::string& stub_path, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stub(std::fopen(stub_path.c_str(), "rb"), &std::fclose);
  if (!stub) {
    error = "cannot open " + stub_path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<char> piece(64 * 1024);
  for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), stub.get())) > 0;)
    if (!write(piece.data(), n, error)) return false;
  if (std::ferror(stub.get())) {
    error = "cannot read " + stub_path;
    return false;
  }
  // The stub's size is the number of bytes written so far, which matches only when the stub is the
  // first thing written after open.
  stub_size_ = written_;
  return true;
}

bool installer_writer::write_header(const std::string& header_text, std::string& error) {
  std::string text = header_marker + header_text;
  return write(text.data(), text.size(), error);
}

bool installer_writer::write_package_intro(int number, int file_count, std::uint64_t archive_size,
                                           std::string& error) {
  std::string intro = package_intro(number, file_count, archive_size);
  return write(intro.data(), intro.size(), error);
}

bool installer_writer::write_package(int number, const payload_package& package, std::string& error) {
  return write_package_intro(number, package.file_count, package.archive.size(), error) &&
         write(package.archive.data(), package.archive.size(), error);
}

bool installer_writer::finish(int package_count, bool check, std::string& error) {
  // Flushing first lets the check read every written byte through the same handle; a failed check
  // returns with the file still open, so the destructor removes it.
  if (std::fflush(file_) != 0) return fail(std::strerror(errno), error);
  if (check && !check_installer_file(file_, stub_size_, package_count, error)) return false;
  int closed = std::fclose(file_);
  file_ = nullptr;
  // After a failed close the handle is already gone, so the temporary file is removed here rather
  // than by the destructor.
  if (closed != 0) {
    ::unlink(temp_path_.c_str());
    return fail(std::strerror(errno), error);
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  // Mode rwxr-xr-x makes the installer executable; the rename runs only when that succeeded, and a
  // failure of either removes the temporary file.
  fs::permissions(temp_path_,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  if (!ec) fs::rename(temp_path_, out_path_, ec);
  if (ec) {
    error = "cannot create " + out_path_ + ": " + ec.message();
    ::unlink(temp_path_.c_str());
    return false;
  }
  return true;
}

bool write_installer(const std::string& stub_path, const std::vector<unsigned char>& payload,
                     int package_count, const std::string& out_path, std::string& error,
                     bool check) {
  installer_writer out;
  // The steps stop at the first failure, whose message is left in error.
  return out.open(out_path, error) && out.write_stub(stub_path, error) &&
         out.write(payload.data(), payload.size(), error) && out.finish(package_count, check, error);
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
  // The count must match as exact decimal text: for 3 packages field 13 must be "3", so "03" is
  // refused.
  if (fields[13] != std::to_string(packages.size())) {
    error = "setup header field 13 (package count) is \"" + fields[13] + "\" but " +
            std::to_string(packages.size()) + " packages are given";
    return false;
  }
  installer_writer out;
  if (!out.open(out_path, error) || !out.write_stub(stub_path, error) || !out.write_header(text, error))
    return false;
  for (std::size_t p = 0; p < packages.size(); ++p)
    if (!out.write_package(int(p), packages[p], error)) return false;
  // This form always checks the finished image.
  return out.finish(int(packages.size()), true, error);
}

}  // namespace qvxpack
