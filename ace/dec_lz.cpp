// Decoding method 1: literals and matches, Huffman-coded through the main and the
// length table, straight into the dictionary; each call copies its bytes out once.
#include "ace/dec_state.h"

// Copies a match of length bytes from distance back (both within the dictionary).
static void copy_match(std::uint32_t distance, unsigned length)
{
    unsigned char* dict = dec.dictionary;
    const std::uint32_t mask = dec.dictionary_mask;
    std::uint32_t to = dec.write_position;
    std::uint32_t from = (to - distance) & mask;
    dec.write_position = (to + length) & mask;

    if (to + length > mask || from + length > mask) {
        for (; length > 0; length--) {
            dict[to] = dict[from];
            to = (to + 1) & mask;
            from = (from + 1) & mask;
        }
        return;
    }
    // Byte by byte in increasing order: a distance shorter than the length repeats the
    // last bytes. The same result is reached faster in chunks that never read a byte
    // before it is written.
    std::uint32_t gap = (to - from) & mask;
    if (gap >= length) {
        memcpy(dict + to, dict + from, length);
    } else if (gap >= 8) {
        unsigned done = 0;
        for (; done + 8 <= length; done += 8)
            memcpy(dict + to + done, dict + from + done, 8);
        for (; done < length; done++)
            dict[to + done] = dict[from + done];
    } else if (gap == 1) {
        memset(dict + to, dict[from], length);
    } else {
        for (unsigned k = 0; k < length; k++)
            dict[to + k] = dict[from + k];
    }
}

// Decodes symbols until at least target bytes are produced (a last match may overshoot
// by up to 258) or a block header fails. Returns the bytes produced.
static unsigned decode_symbols(unsigned target)
{
    unsigned produced = 0;
    while (produced < target) {
        if (dec.block_counter == 0 && !dec_read_block_header()) {
            dec.entry_failed = 1;
            break;
        }
        unsigned x = dec.main_table[dec.window >> (32 - DEC_TABLE_BITS)];
        dec_consume(dec.main_lengths[x]);
        dec.block_counter--;

        if (x < 256) {
            dec.dictionary[dec.write_position] = (unsigned char)x;
            dec.write_position = (dec.write_position + 1) & dec.dictionary_mask;
            produced++;
            continue;
        }

        std::uint32_t distance;
        unsigned base;
        if (x <= 259) {
            unsigned k = x - 256;
            unsigned index = dec.recent_index;
            distance = dec.recent[(index - k) & 3];
            for (unsigned kk = k + 1; kk-- > 0;)
                dec.recent[(index - kk) & 3] = dec.recent[(index - kk + 1) & 3];
            dec.recent[index] = distance;
            base = k <= 1 ? 2 : 3;
        } else {
            unsigned e = x - 260;
            if (e <= 1)
                distance = e;
            else
                distance = (1u << (e - 1)) + dec_get_bits(e - 1);
            dec.recent_index = (dec.recent_index + 1) & 3;
            dec.recent[dec.recent_index] = distance;
            base = distance <= 255 ? 2 : distance <= 8191 ? 3 : 4;
        }
        unsigned l = dec.length_table[dec.window >> (32 - DEC_TABLE_BITS)];
        dec_consume(dec.length_lengths[l]);
        unsigned length = l + base;
        copy_match(distance + 1, length);
        produced += length;
    }
    return produced;
}

unsigned dec_lz_block(unsigned char* buffer, unsigned capacity)
{
    if (dec.entry_failed)
        return 0;
    std::int32_t remaining = dec.remaining;
    std::int32_t target = (std::int32_t)capacity - DEC_LONGEST_MATCH;
    if (remaining < target)
        target = remaining;
    if (remaining <= 0 || target <= 0)
        return 0;

    std::uint32_t block_start = dec.write_position;
    unsigned produced = decode_symbols((unsigned)target);

    // A malformed stream may overshoot the entry's end with its last match: those bytes
    // stay in the dictionary but are not returned.
    unsigned out = produced < (unsigned)remaining ? produced : (unsigned)remaining;
    std::uint32_t size = dec.dictionary_mask + 1;
    unsigned first = size - block_start;
    if (first >= out) {
        memcpy(buffer, dec.dictionary + block_start, out);
    } else {
        memcpy(buffer, dec.dictionary + block_start, first);
        memcpy(buffer + first, dec.dictionary, out - first);
    }
    dec.remaining -= (std::int32_t)produced;
    return out;
}
