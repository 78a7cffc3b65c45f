// Damaged archives for tests and fuzzing: after the damage, the header CRC of every block
// is set again, so that the damage reaches the decoder instead of ending the walk at a
// header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ace/ace_reader.h"

namespace qvxtest {

// Sets the header CRC of every block that follows from the start of `a` (its first `size`
// bytes). The CRC table must be built (ace_crc32_init).
inline void fix_header_crcs(unsigned char* a, size_t size) {
  size_t pos = 0;
  while (pos + 4 <= size) {
    size_t body = pos + 4;
    size_t header_size = a[pos + 2] | (a[pos + 3] << 8);
    if (body + header_size > size) break;
    std::uint32_t crc = ace_crc32(0xFFFFFFFFu, a + body, (unsigned)header_size);
    a[pos] = crc & 0xFF;
    a[pos + 1] = (crc >> 8) & 0xFF;
    std::uint32_t added = 0;
    if (header_size >= 7 && (a[body + 1] & 1))
      added = a[body + 3] | (a[body + 4] << 8) | (a[body + 5] << 16) | ((std::uint32_t)a[body + 6] << 24);
    pos = body + header_size + added;
  }
}

}  // namespace qvxtest
