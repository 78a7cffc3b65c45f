// Turns the host directories of a manifest package into archive entries: archive names
// with '\' separators under the source's prefix, DOS time stamps and attributes.
#pragma once

#include <string>
#include <vector>

#include "tools/qvxpack/ace_archive.h"
#include "tools/qvxpack/manifest.h"

namespace qvxpack {

// The longest destination path the installer builds from an entry name.
inline constexpr std::size_t max_installer_name = 511;

// Reads every source of the package. Directories come first (parents before children),
// then the files: by name, or in a solid package grouped by extension so that similar
// files stand together. Refuses names the installer could not write: characters OS/2
// file names cannot hold, names over 511 bytes, two names that differ only in case,
// and anything but regular files, directories and links to regular files.
bool collect_entries(const manifest_package& package, std::vector<archive_entry>& entries,
                     std::string& error);

}  // namespace qvxpack
