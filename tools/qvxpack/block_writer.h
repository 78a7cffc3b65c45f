// Writes the symbols of one entry as a method-1 stream: blocks, each with its main and
// length codes sent through the pre-code, split where the symbol statistics change.
#pragma once

#include <vector>

#include "tools/qvxpack/lz_parser.h"

namespace qvxpack {

// Appends the packed stream of `tokens` to `out` (whole 32-bit words).
void write_method1_stream(const std::vector<lz_token>& tokens, std::vector<unsigned char>& out);

}  // namespace qvxpack
