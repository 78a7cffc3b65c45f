// Reading host files: whole (small files such as a manifest), or in pieces (installers).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvxpack {

// Reads the file at `path` into `bytes`; false with `error` set when it cannot.
bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);

// File offset of the first occurrence of `text` in `file`, or std::string::npos; the
// file is read in overlapping pieces.
std::size_t find_in_file(std::FILE* file, std::string_view text);

// Up to `count` bytes of `file` from `offset` on (fewer at its end).
std::string read_file_at(std::FILE* file, std::size_t offset, std::size_t count);

// A stream over bytes in memory, for the functions above; null when it cannot be made.
using file_handle = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
file_handle memory_file(const std::vector<unsigned char>& bytes);

}  // namespace qvxpack
