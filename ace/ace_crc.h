// The two ways the CRC-32 register is computed; ace_crc32 picks between them. Both give
// the same register for the same bytes.
#pragma once

#include <cstdint>

enum { ACE_CRC_FOLD_MIN = 64 };  // shorter runs are left to the tables

// Byte tables, on every processor (ace_crc32_init must have run).
std::uint32_t ace_crc32_tables(std::uint32_t crc, const void* bytes, unsigned count);

// Whether this processor can fold (carry-less multiplication).
bool ace_crc_can_fold();
// Folding; only where ace_crc_can_fold(), for count >= ACE_CRC_FOLD_MIN.
std::uint32_t ace_crc32_fold(std::uint32_t crc, const void* bytes, unsigned count);
