// The ACE decompressor: turns the data area of the current file entry into its bytes,
// one output block per call, through a sliding dictionary that a solid archive carries
// from entry to entry. Packed bytes come only through ace_read_data.
#pragma once

#include <cstdint>

enum {
    DEC_BIT_BUFFER_WORDS = 1024,     // the bit buffer: 4096 bytes of packed data
    DEC_BLOCK_CAPACITY = 2048,       // every output block request
    DEC_PIECE_CAPACITY = 65536,      // the pieces the installer and the tools decode into
    DEC_MAX_DICTIONARY_BITS = 20,
    DEC_MIN_DICTIONARY_BITS = 12     // a method-1 call produces up to 2047 bytes
};

// The bit buffer, allocated and released by the extraction driver (DEC_BIT_BUFFER_WORDS
// 32-bit words).
extern std::uint32_t* dec_bit_buffer;

// The CRC-32 register over the bytes returned so far for the current entry; compared
// with the file header's data CRC after the last block.
extern std::uint32_t dec_data_crc;

// Clears every table, counter and position before a package; holds no dictionary.
void dec_reset_state();
// Allocates the dictionary (once per package run). When not even the smallest
// dictionary can be had, shows the dictionary message and sets error code 1.
void dec_init();
// Releases the dictionary at the end of a package run.
void dec_release();
// Prepares the entry in the header record; a refusal sets the extraction error code.
void dec_begin_file();
// Places the next bytes of the entry in the buffer; 0 when the entry is finished or
// cannot be decoded.
unsigned dec_read_block(unsigned char* buffer, unsigned capacity);
// The same for a caller with room for large pieces (DEC_PIECE_CAPACITY or more makes it
// worthwhile; at least DEC_BLOCK_CAPACITY, or what is left of the entry): the bytes are
// decoded straight into the buffer instead of going through the dictionary first.
// Fills the buffer as far as it can, up to the entry's end; the two calls may take
// turns over the entries and within one.
unsigned dec_read_into(unsigned char* buffer, unsigned capacity);
