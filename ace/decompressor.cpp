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
    // Zeroed: a damaged stream may reach back before anything was written, and must find
    // the same bytes every time rather than whatever the heap held.
    while (bits >= DEC_MIN_DICTIONARY_BITS) {
        dec.dictionary = static_cast<unsigned char*>(calloc((size_t)1 << bits, 1));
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

unsigned dec_take_piece(const unsigned char* buffer, unsigned count)
{
    unsigned of_entry = dec.remaining <= 0 ? 0 : count < (unsigned)dec.remaining ? count : (unsigned)dec.remaining;
    dec_data_crc = ace_crc32(dec_data_crc, buffer, of_entry);
    dec.remaining -= (std::int32_t)count;

    // Only the last dictionary-full of a long piece stays in the dictionary.
    std::uint32_t size = dec.dictionary_mask + 1;
    std::uint32_t at = dec.write_position;
    if (count > size) {
        at = (at + (count - size)) & dec.dictionary_mask;
        buffer += count - size;
        count = size;
    }
    while (count > 0) {
        unsigned piece = size - at < count ? size - at : count;
        std::memcpy(dec.dictionary + at, buffer, piece);
        at = (at + piece) & dec.dictionary_mask;
        buffer += piece;
        count -= piece;
    }
    dec.write_position = at;
    return of_entry;
}

// A stored entry never yields more than its original size, even when its data area is
// longer. It is read in pieces of at most `piece` bytes.
static unsigned read_stored(unsigned char* buffer, unsigned capacity, unsigned piece)
{
    std::int32_t remaining = dec.remaining > 0 ? dec.remaining : 0;
    unsigned room = capacity < (unsigned)remaining ? capacity : (unsigned)remaining;
    unsigned total = 0;
    while (total < room) {
        unsigned want = room - total < piece ? room - total : piece;
        unsigned got = ace_read_data(buffer + total, want);
        if (got == 0)
            break;
        total += got;
    }
    return dec_take_piece(buffer, total);
}

static bool known_method()
{
    if (ace_header_record.method <= 1)
        return true;
    install_error_box("\nFile compressed with unknown method. Decompression not possible.\n");
    extraction_error_code = 10;
    return false;
}

// Both methods count the bytes they return into the data CRC as they move them.
unsigned dec_read_block(unsigned char* buffer, unsigned capacity)
{
    if (!known_method())
        return 0;
    return ace_header_record.method == 0 ? read_stored(buffer, capacity, 1024) : dec_lz_block(buffer, capacity);
}

unsigned dec_read_into(unsigned char* buffer, unsigned capacity)
{
    if (!known_method())
        return 0;
    return ace_header_record.method == 0 ? read_stored(buffer, capacity, capacity) : dec_lz_into(buffer, capacity);
}
