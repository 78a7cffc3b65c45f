// The checks a destination directory passes before anything is installed into it: a
// full path on a drive that exists, names the file system takes, no file in the way,
// and room on its drive for the selected packages. The destination page runs them on
// Next; the response-file mode runs the same checks on its Destination.
#pragma once

#include <cstddef>

enum { DESTINATION_OK = 0, DESTINATION_INVALID = 1, DESTINATION_NO_ROOM = 2 };

// Checks `path` as typed (one trailing backslash allowed). On a refusal writes what is
// wrong, for the user, into `message` (`size` bytes) and returns DESTINATION_INVALID or
// DESTINATION_NO_ROOM.
int check_destination(const char* path, char* message, size_t size);

// The user path for a checked destination: the text without one trailing backslash
// ("D:\APPS\" gives D:\APPS, "D:\" gives D:). `user_dir` holds `size` bytes.
void destination_to_user_path(const char* path, char* user_dir, size_t size);
