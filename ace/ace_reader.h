// The ACE archive reader: reads the package archive in place inside the own executable
// stream, within the package region that the payload reader located, and keeps the
// header just read in one record for the decompressor, the extraction driver and file
// output.
#pragma once

#include <cstdint>

enum {
    ACE_HEADER_BUFFER_SIZE = 2039,   // bytes of a header body that are kept
    ACE_SCRATCH_BUFFER_SIZE = 1024,  // the main-header search window
    ACE_SEARCH_LIMIT = 65536         // the main header must lie within this many bytes
};

// Header types and flags.
enum { ACE_HEADER_MAIN = 0, ACE_HEADER_FILE = 1 };
enum {
    ACE_FLAG_ADDED_SIZE = 0x0001,    // any header: a data area follows
    ACE_FLAG_COMMENT = 0x0002,       // main and file headers
    ACE_FLAG_MULTI_VOLUME = 0x0800,  // main header
    ACE_FLAG_AV = 0x1000,            // main header
    ACE_FLAG_SOLID = 0x8000,         // main header
    ACE_FLAG_CONTINUED = 0x2000,     // file header: data go on in a next volume
    ACE_FLAG_ENCRYPTED = 0x4000      // file header
};
enum { ACE_SEEK_START = 0, ACE_SEEK_CURRENT = 1 };

// The longest name a stored header body can carry (2039 minus the 31 fixed bytes).
enum { ACE_MAX_STORED_NAME = ACE_HEADER_BUFFER_SIZE - 31 };

// The most recently read header. The common fields belong to every header; the main or
// the file fields are set only by a header of that type and otherwise keep their last
// values.
struct AceHeaderRecord {
    // every header
    std::uint16_t header_crc;
    std::uint16_t header_size;
    std::uint8_t header_type;
    std::uint16_t header_flags;
    std::uint32_t added_size;       // valid when ACE_FLAG_ADDED_SIZE is set

    // main header
    std::uint8_t version_needed;
    std::uint8_t version_made;
    std::uint8_t host_system;
    std::uint8_t volume_number;
    std::uint32_t creation_time;    // DOS format, date in the high 16 bits
    std::uint8_t av_length;

    // file header
    std::uint32_t packed_size;
    std::uint32_t original_size;
    std::uint32_t file_time;        // DOS format: date in the high, time in the low 16 bits
    std::uint32_t attributes;       // 0x10 marks a directory
    std::uint32_t data_crc;         // the CRC-32 register after the decoded data
    std::uint8_t method;            // 0 stored, 1 LZ77 with Huffman coding
    std::uint8_t quality;
    std::uint16_t parameter;        // bits 0..3: dictionary code
    std::uint16_t name_length;      // as the header gives it
    // The name bytes that the header body holds, always zero-terminated and zero-padded:
    // reading name_length bytes or up to the first NUL never passes the terminator.
    char name[ACE_MAX_STORED_NAME + 1];
};

// Set when the main header is found.
struct AceArchiveState {
    int solid;
    int multi_volume;
    int volume_number;
    std::uint32_t creation_time;
};

extern AceHeaderRecord ace_header_record;
extern AceArchiveState ace_archive_state;

// Working storage, allocated and released by the extraction driver with the rest of a
// package's storage: ACE_HEADER_BUFFER_SIZE and ACE_SCRATCH_BUFFER_SIZE bytes.
extern unsigned char* ace_header_buffer;
extern unsigned char* ace_scratch_buffer;

// Bytes of the current entry's data area not yet consumed.
extern std::uint32_t ace_skip_count;

// Clears the reader's per-package state (skip count, buffer references) before a package.
void ace_reset_state();

// The CRC-32 register: starts at 0xFFFFFFFF and is never complemented.
void ace_crc32_init();
std::uint32_t ace_crc32(std::uint32_t crc, const void* bytes, unsigned count);
// Copies count bytes and folds them into the register (to and from do not overlap).
std::uint32_t ace_crc32_copy(std::uint32_t crc, void* to, const void* from, unsigned count);

void ace_open();
void ace_rewind();
void ace_seek(long offset, int origin);
unsigned ace_read(void* buffer, unsigned count);
bool ace_find_archive();
bool ace_next_header();
unsigned ace_read_data(void* buffer, unsigned count);
