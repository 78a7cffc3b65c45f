/*
 * Implements the build, list, test and extract commands on top of the archive writer and reader.
 * Build checks the stub and parses the manifest, then streams each package's archive straight into
 * the installer file behind that package's intro. The other three commands share walk_file. It
 * finds either one plain archive or the packages an installer's setup header describes, and walks
 * each one through walk_archive with the caller's entry_handler, printing the place's title before
 * its first entry. Extraction threads one new_file object through its start, write and finish
 * callbacks, so an entry's data reach disk as they are decoded.
 */
#include "tools/qvxpack/commands.h"
#include "tools/qvxpack/host_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/qvxpack/ace_archive.h"
#include "tools/qvxpack/archive_reader.h"
#include "tools/qvxpack/entry_data.h"
#include "tools/qvxpack/manifest.h"
#include "tools/qvxpack/package_tree.h"
#include "tools/qvxpack/payload_writer.h"
#include "tools/qvxpack/setup_reader.h"
#include "tools/qvxpack/stub_check.h"

namespace qvxpack {

namespace {

namespace fs = std::filesystem;


// Unpacks the DOS layout: years since 1980 from bit 25 up, month in bits 21–24, day in 16–20, hour
// in 11–15, minute in 5–10 and half-seconds in 0–4, so low bits of 29 print as 58 seconds.
std::string format_dos_time(std::uint32_t t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (t >> 25),
                (t >> 21) & 15, (t >> 16) & 31, (t >> 11) & 31, (t >> 5) & 63, (t & 31) * 2);
  return text;
}

std::string size_text(std::uint64_t bytes) {
  std::ostringstream text;
  // Decimal megabytes with one place after the point: 2,500,000 bytes give "2.5 MB".
  text << std::fixed << std::setprecision(1) << double(bytes) / 1e6 << " MB";
  return text.str();
}

// A name as it may be shown on a terminal: control characters (which could move the
// cursor, recolour the screen or forge a line) and bytes beyond ASCII as \xNN.
std::string shown_name(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    // Only printable ASCII passes as it is. Any other byte becomes four characters, so ESC (0x1B)
    // shows as \x1B, and the five-byte buffer holds those four plus the terminating NUL.
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      out += escape;
    }
  }
  return out;
}

// "N bytes -> M bytes" with a ratio that reads sensibly for tiny files, where the
// archive's headers outweigh the data.
std::string packing_text(std::uint64_t original, std::uint64_t packed) {
  std::string text = std::to_string(original) + " bytes -> " + std::to_string(packed) + " bytes";
  // The ratio is skipped where it would divide by zero or exceed 100 %: 100 bytes packed into 180
  // print "(80 bytes of archive headers and more)", while 1000 bytes packed into 400 print "(40.0
  // %)".
  if (original == 0 || packed > original)
    return text + " (" + std::to_string(packed - std::min(packed, original)) +
           " bytes of archive headers and more)";
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, " (%.1f %%)", double(packed) * 100.0 / double(original));
  return text + ratio;
}

// The files the wizard unpacks from package 0 for its own pages.
const char* const wizard_files[] = {"license.txt", "readme.txt", "driver.tab"};

// Notes what the installer would accept but a user most likely did not mean.
void warn_about_package(std::size_t p, const std::string& name, const std::vector<archive_entry>& entries,
                        command_io& io) {
  // An empty package is reported for any package number; the wizard files are only looked for in
  // package 0.
  if (entries.empty()) io.err << "qvxpack: warning: package " << p << " (" << name << ") is empty\n";
  if (p != 0) return;
  for (const char* wanted : wizard_files) {
    bool found = false;
    for (const archive_entry& entry : entries)
      found = found || (!(entry.attributes & attribute_directory) && strcasecmp(entry.name.c_str(), wanted) == 0);
    if (!found)
      io.err << "qvxpack: warning: package 0 holds no " << wanted
             << " at its top; the wizard reads it from there\n";
  }
}

// The progress line: rewritten in place on the error stream.
struct progress_line {
  command_io& io;
  std::string label;
  bool shown = false;

  void update(std::uint64_t done, std::uint64_t total) {
    if (!io.progress) return;
    // An empty total shows 100 % rather than dividing by zero.
    int percent = total == 0 ? 100 : int(done * 100 / total);
    io.err << "\r" << label << ": " << std::setw(3) << percent << "% (" << size_text(done)
           << " of " << size_text(total) << ")" << std::flush;
    shown = true;
  }
  void clear() {
    // Blanks the label plus 40 columns, which leaves room for the percent and both sizes, then
    // returns the cursor so the next output starts at the line's beginning.
    if (shown) io.err << "\r" << std::string(label.size() + 40, ' ') << "\r" << std::flush;
    shown = false;
  }
  // Clearing on every way out keeps a later message from being printed over a stale progress line.
  ~progress_line() { clear(); }
};

// One archive inside a file: the whole file, or one package of an installer.
struct archive_place {
  std::string title;
  long offset = 0;
  long size = 0;
  int file_count = -1;  // from the package numbers; -1 for a plain archive
};

bool find_archives(const std::string& path, std::FILE* file, std::vector<archive_place>& places,
                   setup_contents* setup, command_io& io) {
  static const char signature[] = "**ACE**";
  unsigned char start[14] = {};
  // The ACE signature sits 7 bytes into an archive's first header. A file that starts with it, or
  // that lacks the installer's setup header, is taken whole as one archive.
  bool plain = std::fread(start, 1, sizeof start, file) == sizeof start &&
               std::memcmp(start + 7, signature, 7) == 0;
  if (plain || !has_setup_header(file)) {
    std::fseek(file, 0, SEEK_END);
    // The size is the position reported after seeking to the end.
    places.push_back({path, 0, std::ftell(file), -1});
    return true;
  }
  setup_contents contents;
  std::string error;
  if (!read_setup(file, contents, error)) {
    io.err << "qvxpack: " << path << ": " << error << "\n";
    return false;
  }
  for (std::size_t p = 0; p < contents.packages.size(); ++p) {
    const setup_package& package = contents.packages[p];
    // Field 14 + p names package p, matching how run_list labels the fields; a header with fewer
    // fields leaves that package unnamed in its title.
    std::string name = contents.fields.size() > 14 + p ? contents.fields[14 + p] : "";
    places.push_back({"package " + std::to_string(p) + (name.empty() ? "" : " (" + name + ")"),
                      package.offset, package.size, package.file_count});
  }
  // Copied only when the caller asks, as run_list does to print the fields.
  if (setup) *setup = contents;
  return true;
}

using file_handle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

file_handle open_read(const std::string& path) {
  return file_handle(std::fopen(path.c_str(), "rb"), &std::fclose);
}

// Walks every archive of the file, reading it in pieces; `handler` sees each entry.
// Returns the exit code.
int walk_file(const std::string& path, int only_package, bool decode, command_io& io,
              const std::function<void(const archive_place&, const archive_summary&)>& begin,
              const entry_handler& handler, setup_contents* setup = nullptr) {
  file_handle stream = open_read(path);
  if (!stream) {
    io.err << "qvxpack: cannot open " << path << ": " << std::strerror(errno) << "\n";
    return exit_bad_input;
  }
  std::string error;
  std::vector<archive_place> places;
  if (!find_archives(path, stream.get(), places, setup, io)) return exit_bad_input;
  // An installer with no packages yields no places and still counts as an installer.
  bool installer = places.empty() || places[0].file_count >= 0;
  if (only_package >= 0) {
    if (!installer) {
      io.err << "qvxpack: -p selects a package of an installer; " << path << " is an archive\n";
      return exit_bad_input;
    }
    if (only_package >= int(places.size())) {
      io.err << "qvxpack: " << path << " has " << places.size() << " packages; there is no package "
             << only_package << "\n";
      return exit_bad_input;
    }
    // -p narrows the walk to that one package's place.
    places = {places[std::size_t(only_package)]};
  }
  int result = exit_ok;
  for (const archive_place& place : places) {
    archive_summary summary;
    bool started = false;
    entry_handler in_place = handler;
    // Wrapped so that begin runs just before the first entry, after walk_archive has already
    // filled the summary's solid flag, volume and creation time. A place without entries gets
    // begin after its walk instead.
    in_place.begin = [&](const entry_info& info) {
      if (!started) begin(place, summary), started = true;
      if (handler.begin) handler.begin(info);
    };
    if (!walk_archive(stream.get(), place.offset, place.size, decode, in_place, summary, error)) {
      io.err << "qvxpack: " << place.title << ": " << error << "\n";
      // A failed walk marks the run but moves on to the next package; for a plain file the input
      // itself is rejected.
      result = installer ? exit_failed : exit_bad_input;
      continue;
    }
    if (!started) begin(place, summary);
    // Fewer than 4 leftover bytes cannot hold a header and only earn a note. 10 leftover bytes,
    // for example, mean a header the installer could not read, and the run fails.
    if (summary.unread_bytes > 0 && summary.unread_bytes < 4) {
      // Too few for a header: the installer ends its walk there as at the end.
      io.err << "qvxpack: " << place.title << ": note: " << summary.unread_bytes
             << " spare bytes after the last header, which the installer passes over\n";
    } else if (summary.unread_bytes > 0) {
      io.err << "qvxpack: " << place.title << ": the last " << summary.unread_bytes
             << " bytes hold a damaged or truncated header; the installer stops there\n";
      result = exit_failed;
    }
    // An installer states each package's file count separately from its archive; a count that
    // differs from the headers walked fails the run.
    if (place.file_count >= 0 && place.file_count != summary.file_headers) {
      io.err << "qvxpack: " << place.title << ": the package numbers give " << place.file_count
             << " files, the archive holds " << summary.file_headers << "\n";
      result = exit_failed;
    }
  }
  return result;
}


// The host path of an entry under `dir`, or an empty path for a name that would leave
// it: absolute names, drive letters and ".." parts are refused.
fs::path safe_destination(const fs::path& dir, const std::string& name) {
  // Names that start with a separator, or that contain a colon anywhere, are refused. The loop
  // treats the end of the name as one more separator, so the last part is handled like the others.
  // Empty and "." parts are dropped: "a\.\b" becomes dir/a/b, "a\..\b" is refused, and "." alone
  // yields an empty path because no part was added.
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos)
    return {};
  fs::path result = dir;
  std::string part;
  bool any = false;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    char c = i < name.size() ? name[i] : '\\';
    if (c != '\\' && c != '/') {
      part += c;
      continue;
    }
    if (part == "..") return {};
    if (!part.empty() && part != ".") result /= part, any = true;
    part.clear();
  }
  return any ? result : fs::path();
}

// No part of the path below `dir` may be a symbolic link: extraction never writes
// through one.
bool free_of_links(const fs::path& dir, const fs::path& path) {
  fs::path walk = dir;
  // Each prefix below dir is checked with lstat, and a part that does not exist yet passes.
  for (const fs::path& part : path.lexically_relative(dir)) {
    walk /= part;
    struct stat info {};
    if (::lstat(walk.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) return false;
  }
  return true;
}

std::time_t host_time(std::uint32_t t) {
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, hence 80 plus the DOS year and the month minus 1.
  // tm_isdst -1 lets mktime decide daylight saving for the local time.
  local.tm_year = int(80 + (t >> 25));
  local.tm_mon = int((t >> 21) & 15) - 1;
  local.tm_mday = int((t >> 16) & 31);
  local.tm_hour = int((t >> 11) & 31);
  local.tm_min = int((t >> 5) & 63);
  local.tm_sec = int(t & 31) * 2;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// A file that extraction creates (never replacing one) and writes piece by piece; it
// is removed again unless finished.
struct new_file {
  fs::path path;
  int fd = -1;
  std::string error;  // the first failure

  bool open(const fs::path& where) {
    path = where;
    // O_EXCL fails on any existing name, so no file is replaced, and O_NOFOLLOW refuses a link as
    // the last part. The mode is further narrowed by the umask.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) error = errno == EEXIST ? "exists already; not overwritten" : std::strerror(errno);
    return fd >= 0;
  }
  void write(const unsigned char* data, std::size_t size) {
    // Retries after short writes and stops at the first error; the remaining pieces of the entry
    // are then dropped.
    while (fd >= 0 && error.empty() && size > 0) {
      ssize_t n = ::write(fd, data, size);
      if (n <= 0) error = std::strerror(errno);
      else data += n, size -= std::size_t(n);
    }
  }
  // Stamps and closes the file; false (and the file removed) after any failure.
  bool finish(const entry_info& info) {
    if (fd < 0) return false;
    struct timespec times[2];
    // Access and modification times both take the entry's DOS time. They are set before the mode
    // becomes read-only and before the file is closed.
    times[0].tv_sec = times[1].tv_sec = host_time(info.dos_time);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::futimens(fd, times);
    if (info.attributes & attribute_read_only) ::fchmod(fd, 0444);
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    fd = -1;
    // A failed entry leaves no partial file behind.
    if (!error.empty()) ::unlink(path.c_str());
    return error.empty();
  }
  void discard() {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
    ::unlink(path.c_str());
  }
  // Removes a file that is still open, as when the walk ends inside an entry.
  ~new_file() { discard(); }
};

// The archives' creation time: SOURCE_DATE_EPOCH when set, for reproducible installers.
std::time_t build_time() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  // Only a nonempty, all-digit value is used; a value such as "12a", or an empty one, falls back
  // to the current time.
  if (epoch && *epoch && std::strspn(epoch, "0123456789") == std::strlen(epoch))
    return std::time_t(std::strtoll(epoch, nullptr, 10));
  return std::time(nullptr);
}

}  // namespace

int run_build(const std::string& stub_path, const std::string& out_path,
              const std::string& manifest_path, command_io& io) {
  std::vector<unsigned char> text;
  std::string error;
  if (!read_whole_file(manifest_path, text, error)) {
    io.err << "qvxpack: " << error << "\n";
    return exit_bad_input;
  }
  std::error_code ec;
  // The stub must be a regular file that inspect_stub recognises as the installer stub; debug
  // information in it only earns a warning.
  if (!fs::is_regular_file(stub_path, ec)) {
    io.err << "qvxpack: the stub " << stub_path << " is not a file\n";
    return exit_bad_input;
  }
  stub_facts stub;
  if (!inspect_stub(stub_path, stub, error)) {
    io.err << "qvxpack: " << error << "\n";
    return exit_bad_input;
  }
  if (!stub.ours) {
    io.err << "qvxpack: " << stub_path << " is not the installer stub (qvxinst); an installer "
           << "needs it to run\n";
    return exit_bad_input;
  }
  if (stub.debug_info)
    io.err << "qvxpack: warning: the stub " << stub_path << " carries debug information; "
           << "strip it to make the installer smaller\n";
  manifest m;
  // Paths in the manifest are resolved against the manifest's own directory, or "." for a bare
  // file name.
  fs::path base = fs::path(manifest_path).parent_path();
  if (!parse_manifest(std::string(text.begin(), text.end()), base.empty() ? "." : base.string(), m,
                      error)) {
    io.err << "qvxpack: " << manifest_path << ": " << error << "\n";
    return exit_bad_input;
  }
  // The installer is written as the packages are packed; only a complete and checked
  // one replaces SETUP.
  std::string header_text;
  installer_writer setup;
  // Each step runs only if the previous one succeeded, and a failing step leaves its message in
  // error.
  if (!format_setup_header(header_fields(m), header_text, error) || !setup.open(out_path, error) ||
      !setup.write_stub(stub_path, error) || !setup.write_header(header_text, error)) {
    io.err << "qvxpack: " << error << "\n";
    return exit_bad_input;
  }
  for (std::size_t p = 0; p < m.packages.size(); ++p) {
    const manifest_package& package = m.packages[p];
    std::vector<archive_entry> entries;
    if (!collect_entries(package, entries, error)) {
      io.err << "qvxpack: package " << p << ": " << error << "\n";
      return exit_bad_input;
    }
    warn_about_package(p, package.name, entries, io);
    archive_options options;
    options.solid = package.solid;
    options.level = package.level;
    options.creation_time = dos_time_from_host(build_time());
    progress_line progress{io, "packing package " + std::to_string(p)};
    options.progress = [&](std::uint64_t done, std::uint64_t total) { progress.update(done, total); };
    std::uint64_t original = 0;
    // The sum of the entry sizes is only used for the packing line printed after the archive is
    // written.
    for (const archive_entry& entry : entries) original += entry_size(entry);
    // The archive follows its marker in the installer as it is written.
    std::uint64_t archive_size = 0;
    archive_output into_setup{
        [&](std::uint64_t size, std::string& why) {
          archive_size = size;
          if (size <= 0x7FFFFFFF) return setup.write_package_intro(int(p), int(entries.size()), size, why);
          why = "the archive is over 2 GiB, beyond the installer";
          return false;
        },
        [&](const unsigned char* data, std::size_t size, std::string& why) { return setup.write(data, size, why); }};
    bool written = write_archive(entries, options, into_setup, error);
    // Cleared before any message so that the next line starts clean.
    progress.clear();
    if (!written) {
      io.err << "qvxpack: package " << p << ": " << error << "\n";
      return exit_bad_input;
    }
    io.out << "package " << p << " (" << package.name << "): " << entries.size() << " entries, "
           << packing_text(original, archive_size) << (package.solid ? ", solid" : "") << ", level " << package.level << "\n";
  }
  // Only reached when every package was written; the package count goes into the installer as it
  // is finished.
  if (!setup.finish(int(m.packages.size()), true, error)) {
    io.err << "qvxpack: " << error << "\n";
    return exit_bad_input;
  }
  io.out << "wrote " << out_path << "\n";
  return exit_ok;
}

int run_list(const std::string& path, command_io& io) {
  setup_contents setup;
  bool header_shown = false;
  auto begin = [&](const archive_place& place, const archive_summary& summary) {
    // The setup fields are printed once, before the first place, and only for an installer, since
    // a plain archive leaves them empty.
    if (!header_shown && !setup.fields.empty()) {
      io.out << "setup header\n";
      for (std::size_t i = 0; i < setup.fields.size(); ++i) {
        // The first header_key_count fields have names of their own, field 13 is the package
        // count, and the fields from 14 on are package names.
        std::string key = i < std::size_t(header_key_count) ? header_keys[i]
                          : i == 13 ? "package count"
                                    : "package " + std::to_string(i - 14) + " name";
        io.out << "  " << std::setw(2) << i << " " << std::left << std::setw(16) << key
               << std::right << setup.fields[i] << "\n";
      }
    }
    header_shown = true;
    io.out << place.title << (summary.solid ? " (solid)" : "") << "\n"
           << "  method  original    packed  date       time      attr  crc       name\n";
  };
  auto visit = [&](const entry_info& info, entry_status) {
    char line[96];
    // Only the low 16 bits of the attributes are shown; the name is escaped, and directories get a
    // trailing backslash.
    std::snprintf(line, sizeof line, "  %-6s %9u %9u  %s  %04X  %08X  ",
                  info.method == 0 ? "stored" : info.method == 1 ? "lz" : "?", info.original_size,
                  info.packed_size, format_dos_time(info.dos_time).c_str(),
                  unsigned(info.attributes & 0xFFFF), unsigned(info.data_crc));
    io.out << line << shown_name(info.name) << ((info.attributes & attribute_directory) ? "\\" : "") << "\n";
    return true;
  };
  // Listing does not decode, so every status is not_decoded and only end is set.
  return walk_file(path, -1, false, io, begin, {nullptr, nullptr, visit}, &setup);
}

int run_test(const std::string& path, command_io& io) {
  int tested = 0, failed = 0;
  auto begin = [&](const archive_place& place, const archive_summary&) { io.out << place.title << "\n"; };
  auto visit = [&](const entry_info& info, entry_status status) {
    ++tested;
    // Any status other than ok counts, refusals included; a refusal also ends that package's walk.
    if (status != entry_status::ok) ++failed;
    io.out << (status == entry_status::ok ? "  ok      " : "  FAILED  ") << shown_name(info.name);
    if (status != entry_status::ok) io.out << ": " << status_text(status);
    io.out << "\n";
    return true;
  };
  int result = walk_file(path, -1, true, io, begin, {nullptr, nullptr, visit});
  io.out << tested << " entries tested, " << failed << " failed\n";
  // A failure from the walk itself keeps its own code; failed entries alone give exit_failed.
  if (result == exit_ok && failed > 0) result = exit_failed;
  return result;
}

int run_extract(const std::string& path, int package, const std::string& dir, command_io& io) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir)) {
    io.err << "qvxpack: cannot create the directory " << dir << "\n";
    return exit_bad_input;
  }
  // Names are checked against the resolved directory, so links above it are followed and only
  // links below it are refused.
  fs::path root = fs::canonical(dir, ec);
  int extracted = 0, failed = 0;
  auto begin = [&](const archive_place& place, const archive_summary&) { io.out << place.title << "\n"; };
  // The checks of the name come first; a file's data then go straight to disk.
  std::string refused;
  fs::path target;
  new_file out;
  // Decides each entry before any data arrive. A file is opened here so its pieces can be written
  // as they come; directories are only created in finish.
  auto start = [&](const entry_info& info) {
    refused.clear();
    target = safe_destination(root, info.name);
    if (target.empty()) {
      refused = "the name leaves the target directory; not extracted";
    } else if (!free_of_links(root, target)) {
      refused = "a part of the path is a symbolic link; not extracted";
    } else if (!(info.attributes & attribute_directory)) {
      fs::create_directories(target.parent_path(), ec);
      if (ec) refused = ec.message();
      else if (!out.open(target)) refused = out.error;
    }
  };
  // Pieces of a refused or unopened entry are dropped, because out then holds no open descriptor.
  auto write = [&](const unsigned char* data, std::size_t size) { out.write(data, size); };
  // Checked in order: a refusal from start wins, a failed decode removes the partial file, a
  // directory is created, and otherwise the file is stamped and closed.
  auto finish = [&](const entry_info& info, entry_status status) {
    std::string error = refused;
    if (error.empty() && status != entry_status::ok) {
      out.discard();
      error = status_text(status);
    } else if (error.empty() && (info.attributes & attribute_directory)) {
      fs::create_directories(target, ec);
      if (ec) error = ec.message();
    } else if (error.empty() && !out.finish(info)) {
      error = out.error;
    }
    // Cleared because write stops whenever error is nonempty; left set, one failure would silence
    // every later entry.
    out.error.clear();
    if (error.empty()) {
      ++extracted;
      io.out << "  " << shown_name(info.name) << "\n";
    } else {
      ++failed;
      io.err << "qvxpack: " << shown_name(info.name) << ": " << error << "\n";
    }
    // Returns true even after a failure, so the remaining entries are still tried.
    return true;
  };
  int result = walk_file(path, package, true, io, begin, {start, write, finish});
  io.out << extracted << " entries extracted, " << failed << " failed\n";
  if (result == exit_ok && failed > 0) result = exit_failed;
  return result;
}

}  // namespace qvxpack
