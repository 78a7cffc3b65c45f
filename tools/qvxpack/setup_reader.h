// Finds the setup header and the package archives in an installer file the way the
// installer does: the first occurrence of each marker wins.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qvxpack {

struct setup_package {
  int file_count = 0;   // the first package number
  long offset = 0;      // file offset of the archive's first byte
  long size = 0;        // the second package number
};

struct setup_contents {
  std::vector<std::string> fields;  // every header field up to the '~'
  std::vector<setup_package> packages;
};

// True when the file holds a setup header marker.
bool has_setup_header(std::FILE* file);

// Reads the header and locates packages 0 .. count - 1, reading the file in pieces (an
// installer is never held whole). Returns false with a message when the header is not
// closed within the installer's limit or a package marker is missing.
bool read_setup(std::FILE* file, setup_contents& out, std::string& error);

// The same over an installer image in memory.
bool read_setup(const std::vector<unsigned char>& image, setup_contents& out, std::string& error);

}  // namespace qvxpack
