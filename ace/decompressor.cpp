// The decompressor's entry points: the dictionary, the start of each file entry and the
// output blocks of stored and LZ77/Huffman entries.
#include "ace/ace_reader.h"
#include "ace/dec_state.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/os2.h"
#include "platform/crt.h"

DecState dec;
std::uint32_t* dec_bit_buffer = nullptr;
std::uint32_t dec_data_crc = 0;

static const char dictionary_message[] = "\nNot enough memory or dictionary of archive too large.\n";

void dec_reset_state()
{
    dec = DecState{};
    dec_bit_buffer = nullptr;
}

void dec_init()
{
    unsigned bits = DEC_MAX_DICTIONARY_BITS;
    dec.dictionary = nullptr;
    while (bits >= DEC_MIN_DICTIONARY_BITS) {
        dec.dictionary = static_cast<unsigned char*>(malloc((size_t)1 << bits));
        if (dec.dictionary != nullptr)
            break;
        bits--;
    }
    if (dec.dictionary == nullptr) {
        // Without the smallest dictionary no entry of the package can be decoded.
        dec.dictionary_bits = 0;
        dec.dictionary_mask = 0;
        install_error_box(dictionary_message);
        extraction_error_code = 1;
        return;
    }
    dec.dictionary_bits = bits;
    dec.dictionary_mask = ((std::uint32_t)1 << bits) - 1;
    dec.first_file = 1;
}

void dec_release()
{
    free(dec.dictionary);
    dec.dictionary = nullptr;
}

void dec_begin_file()
{
    const AceHeaderRecord& h = ace_header_record;
    if (h.header_flags & ACE_FLAG_ENCRYPTED) {
        install_error_box("\nFound passworded file. Decryption not supported.\n");
        extraction_error_code = 10;
        return;
    }
    dec_data_crc = 0xFFFFFFFFu;
    dec.remaining = (std::int32_t)h.original_size;
    dec.entry_failed = 0;
    // Stored entries pass through the dictionary too, so none is decoded without one.
    bool too_large = h.method == 1 && (h.parameter & 15u) + 10 > dec.dictionary_bits;
    if (dec.dictionary == nullptr || too_large) {
        install_error_box(dictionary_message);
        extraction_error_code = 1;
        return;
    }
    if (h.method == 1) {
        dec_prime_bits();
        dec.block_counter = 0;
    }
    if (!ace_archive_state.solid || dec.first_file)
        dec.write_position = 0;
    dec.recent[0] = dec.recent[1] = dec.recent[2] = dec.recent[3] = 0;
    dec.recent_index = 0;
    dec.first_file = 0;
}

// Copies count bytes into the dictionary at the write position, wrapping at its end, and
// counts them into the data CRC.
static void put_into_dictionary(const unsigned char* bytes, unsigned count)
{
    std::uint32_t size = dec.dictionary_mask + 1;
    while (count > 0) {
        unsigned piece = size - dec.write_position;
        if (piece > count)
            piece = count;
        dec_data_crc = ace_crc32_copy(dec_data_crc, dec.dictionary + dec.write_position, bytes, piece);
        dec.write_position = (dec.write_position + piece) & dec.dictionary_mask;
        bytes += piece;
        count -= piece;
    }
}

// A stored entry never yields more than its original size, even when its data area is
// longer.
static unsigned read_stored_block(unsigned char* buffer, unsigned capacity)
{
    std::int32_t remaining = dec.remaining > 0 ? dec.remaining : 0;
    unsigned room = capacity < (unsigned)remaining ? capacity : (unsigned)remaining;
    unsigned total = 0;
    while (total < room) {
        unsigned want = room - total < 1024 ? room - total : 1024;
        unsigned got = ace_read_data(buffer + total, want);
        if (got == 0)
            break;
        total += got;
    }
    dec.remaining -= (std::int32_t)total;
    put_into_dictionary(buffer, total);
    return total;
}

// Both methods count the bytes they return into the data CRC as they move them.
unsigned dec_read_block(unsigned char* buffer, unsigned capacity)
{
    switch (ace_header_record.method) {
    case 0:
        return read_stored_block(buffer, capacity);
    case 1:
        return dec_lz_block(buffer, capacity);
    default:
        install_error_box("\nFile compressed with unknown method. Decompression not possible.\n");
        extraction_error_code = 10;
        return 0;
    }
}
