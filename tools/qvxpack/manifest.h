// The build manifest: a text file that gives the setup header fields and, per package,
// its name, the host directories that become its archive and how they are packed.
// The format is described in tools/qvxpack/README.md.
#pragma once

#include <string>
#include <vector>

#include "tools/qvxpack/ace_archive.h"

namespace qvxpack {

// One host directory of a package and where its tree lands in the archive.
struct manifest_source {
  std::string host_dir;     // resolved against the manifest's directory
  std::string prefix;       // archive path prefix with '\' separators, or empty
  bool directories = true;  // also store the tree's subdirectories as directory entries
  int line = 0;
};

struct manifest_package {
  std::string name;
  bool solid = false;
  int level = default_level;
  std::vector<manifest_source> sources;
  int line = 0;
};

// The setup header keys, in field order (fields 0 to 12; field 13 is the package count).
inline constexpr const char* header_keys[] = {
    "product", "version", "title", "drive_root", "wps_folders", "wps_programs",
    "wps_shadows", "wps_objects", "config_triples", "config_pairs", "config_add",
    "picture_width", "picture_height"};
inline constexpr int header_key_count = sizeof header_keys / sizeof header_keys[0];

struct manifest {
  std::vector<std::string> fields;  // fields 0 to 12
  std::vector<manifest_package> packages;
};

// Parses manifest text; `base_dir` resolves relative host directories. Returns false
// with "line N: ..." for anything the installer could not use.
bool parse_manifest(const std::string& text, const std::string& base_dir, manifest& out,
                    std::string& error);

// The setup header fields: 0 to 12 from the manifest, the package count, the names.
std::vector<std::string> header_fields(const manifest& m);

}  // namespace qvxpack
