// Case-insensitive lookup of names in host directories of the machine, kept per
// directory so that resolving a new name does not read the whole directory again.
// Internal to the machine files of the platform layer.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace os2::detail {

// The entry of host directory `dir` whose name equals `name` without regard to case
// (its on-disk spelling), with its lstat in `entry`. The index of a directory is read
// once and used while the directory's change time stays the one it was read at (or the
// one recorded by note_entry_added); any other change on the host makes it read again.
// `dir_handle` is `dir` open (O_PATH is enough), or AT_FDCWD.
std::optional<std::string> find_entry_ignoring_case(int dir_handle, const std::string& dir, const std::string& name,
                                                    struct stat& entry);

// The platform has just created `host_path` (a file or directory, also by rename): its
// name joins the index of its directory, which stays current.
void note_entry_added(const std::string& host_path);

}  // namespace os2::detail
