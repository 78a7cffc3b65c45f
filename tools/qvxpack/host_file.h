// Reading a whole host file, with an error text for the user.
#pragma once

#include <string>
#include <vector>

namespace qvxpack {

// Reads the file at `path` into `bytes`; false with `error` set when it cannot.
bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

}  // namespace qvxpack
