/*
 * Walks each host directory of a package recursively and turns what it finds into archive entries.
 * Each entry's name is the source prefix and the relative path joined by '\', with a DOS time
 * stamp and directory, archive or read-only attributes; files also keep their host path and size,
 * so the data are read later. Directories and files are gathered in separate lists and sorted,
 * then merged with directories first, catching names that clash when case is ignored. Any refused
 * name, link or unreadable entry stops the whole package with a message.
 */
#include "tools/qvxpack/package_tree.h"
#include "tools/qvxpack/host_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace qvxpack {

namespace {

namespace fs = std::filesystem;

// Refuses empty parts, "." and "..", control characters below 0x20 and the listed characters, none
// of which an OS/2 file name can hold.
bool valid_component(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (unsigned char c : part)
    if (c < 0x20 || std::string("\\/:*?\"<>|").find(char(c)) != std::string::npos) return false;
  return true;
}

std::string folded(std::string name) {
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string extension_of(const std::string& name) {
  // Whichever of the last dot or '\' comes later decides: "LIB\X.dll" gives ".DLL", while
  // "V1.0\README" gives "" because the '\' comes after the dot.
  std::size_t dot = name.find_last_of(".\\");
  return dot == std::string::npos || name[dot] != '.' ? "" : folded(name.substr(dot));
}


std::uint32_t modification_time(const fs::path& path) {
  struct stat info {};
  // A file that cannot be stat'ed gets the conversion of host time 0 instead of failing the
  // package.
  if (::stat(path.c_str(), &info) != 0) return dos_time_from_host(0);
  return dos_time_from_host(info.st_mtime);
}

bool add_source(const manifest_source& source, std::vector<archive_entry>& dirs,
                std::vector<archive_entry>& files, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(source.host_dir, ec)) {
    error = "line " + std::to_string(source.line) + ": " + source.host_dir + " is not a directory";
    return false;
  }
  fs::recursive_directory_iterator it(source.host_dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    std::string name = source.prefix;
    // Each part of the path below the source directory is checked and then appended with '\':
    // prefix "APP" and host path <dir>/bin/x.exe give "APP\bin\x.exe", and with no prefix
    // "bin\x.exe".
    for (const fs::path& part : path.lexically_relative(source.host_dir)) {
      if (!valid_component(part.string())) {
        error = path.string() + ": the name part \"" + part.string() +
                "\" cannot be an OS/2 file name";
        return false;
      }
      name += (name.empty() ? "" : "\\") + part.string();
    }
    fs::file_status status = it->status(ec);  // follows links
    // A status error leaves ec set, so the check after the loop reports it as an unreadable
    // directory.
    if (ec) break;
    if (it->is_symlink() && fs::is_directory(status)) {
      error = path.string() + " is a link to a directory; links are only followed to files";
      return false;
    }
    if (fs::is_directory(status)) {
      if (source.directories)
        dirs.push_back({name, {}, modification_time(path), attribute_directory});
    } else if (fs::is_regular_file(status)) {
      archive_entry entry{name, {}, modification_time(path), attribute_archive};
      // A file its owner cannot write is stored as read-only.
      if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
        entry.attributes |= attribute_read_only;
      // The data are read when the packer reaches them.
      entry.host_path = path.string();
      entry.host_size = fs::file_size(path, ec);
      if (ec) {
        error = "cannot read " + entry.host_path + ": " + ec.message();
        return false;
      }
      files.push_back(std::move(entry));
    } else {
      error = path.string() + " is neither a file nor a directory";
      return false;
    }
  }
  if (ec) {
    error = "cannot read the directory " + source.host_dir + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

bool collect_entries(const manifest_package& package, std::vector<archive_entry>& entries,
                     std::string& error) {
  std::vector<archive_entry> dirs, files;
  for (const manifest_source& source : package.sources)
    if (!add_source(source, dirs, files, error)) return false;

  // A directory sorts before its children, because a name sorts before every longer name it
  // starts, so parents come first.
  auto by_name = [](const archive_entry& a, const archive_entry& b) { return a.name < b.name; };
  std::sort(dirs.begin(), dirs.end(), by_name);
  if (package.solid) {
    std::sort(files.begin(), files.end(), [](const archive_entry& a, const archive_entry& b) {
      // Extensions are compared upper-cased, files without one sort first, and ties fall back to
      // the full name.
      std::string ea = extension_of(a.name), eb = extension_of(b.name);
      return ea != eb ? ea < eb : a.name < b.name;
    });
  } else {
    std::sort(files.begin(), files.end(), by_name);
  }

  entries.clear();
  std::map<std::string, std::string> seen;  // upper-case name -> name
  // Directories go through first, so a file named like a directory is refused as a clash, while a
  // directory held by two sources is kept once.
  for (std::vector<archive_entry>* list : {&dirs, &files}) {
    for (archive_entry& entry : *list) {
      if (entry.name.size() > max_installer_name) {
        error = entry.name + ": the name is longer than the installer's " +
                std::to_string(max_installer_name) + " characters";
        return false;
      }
      auto [at, fresh] = seen.emplace(folded(entry.name), entry.name);
      if (!fresh) {
        // Two sources may both hold the same directory; a file must be unique.
        if (entry.attributes & attribute_directory) continue;
        error = entry.name + " and " + at->second +
                " name the same file on OS/2, whose file names ignore case";
        return false;
      }
      entries.push_back(std::move(entry));
    }
  }
  return true;
}

}  // namespace qvxpack
