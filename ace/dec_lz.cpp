// Decoding method 1: literals and matches, Huffman-coded through the main and the
// length table, straight into the dictionary; each call copies its bytes out once, counting them
// into the data CRC on the way.
#include "ace/ace_reader.h"
#include "ace/dec_state.h"

enum { DEC_COPY_RESERVE = 16 };

// Copies a match of length bytes from distance back, wrapping at the dictionary's end.
// Byte by byte in increasing order, a distance shorter than the length repeats the last
// bytes.
static void copy_match_wrapping(unsigned char* dict, std::uint32_t mask, std::uint32_t to, std::uint32_t distance,
                                unsigned length)
{
    std::uint32_t from = (to - distance) & mask;
    for (; length > 0; length--) {
        dict[to] = dict[from];
        to = (to + 1) & mask;
        from = (from + 1) & mask;
    }
}

// Copies a match in pieces of `piece` bytes, which never read a byte before it is written
// when the distance is at least a piece; the bytes the last piece writes past the match
// are put back afterwards (they are the oldest bytes of the dictionary, still in reach
// of the longest distances).
template <unsigned piece>
static inline void copy_in_pieces(unsigned char* to, const unsigned char* from, unsigned length)
{
    unsigned char saved[piece];
    std::memcpy(saved, to + length, piece);
    std::memcpy(to, from, piece);
    for (unsigned done = piece; done < length; done += piece)
        std::memcpy(to + done, from + done, piece);
    std::memcpy(to + length, saved, piece);
}

// The same copy where neither end wraps and DEC_COPY_RESERVE bytes past the match lie
// inside the dictionary.
static inline void copy_match(unsigned char* to, std::uint32_t distance, unsigned length)
{
    const unsigned char* from = to - distance;
    if (distance >= 16) {
        copy_in_pieces<16>(to, from, length);
    } else if (distance >= 8) {
        copy_in_pieces<8>(to, from, length);
    } else if (distance == 1) {
        std::memset(to, *from, length);
    } else {
        for (unsigned k = 0; k < length; k++)
            to[k] = from[k];
    }
}

// Where the decoded bytes go. Away from the dictionary's end (the write position plus
// the target, the longest match and DEC_COPY_RESERVE bytes stay below it) a plain pointer
// does; elsewhere every position wraps.
struct DirectWriter {
    unsigned char* const dict;
    unsigned char* out;
    unsigned char* const end;

    DirectWriter(unsigned target) : dict(dec.dictionary), out(dict + dec.write_position), end(out + target) {}
    bool wants_more() const { return out < end; }
    void literal(unsigned x) { *out++ = (unsigned char)x; }
    void match(std::uint32_t distance, unsigned length)
    {
        if (distance >= (std::uint32_t)(out - dict))
            copy_match_wrapping(dict, dec.dictionary_mask, (std::uint32_t)(out - dict), distance + 1, length);
        else
            copy_match(out, distance + 1, length);
        out += length;
    }
    std::uint32_t position() const { return (std::uint32_t)(out - dict); }
};

struct WrappingWriter {
    unsigned char* const dict;
    const std::uint32_t mask;
    const std::uint32_t start;
    const unsigned target;
    std::uint32_t at;

    WrappingWriter(unsigned target)
        : dict(dec.dictionary), mask(dec.dictionary_mask), start(dec.write_position), target(target), at(start)
    {
    }
    bool wants_more() const { return ((at - start) & mask) < target; }
    void literal(unsigned x)
    {
        dict[at] = (unsigned char)x;
        at = (at + 1) & mask;
    }
    void match(std::uint32_t distance, unsigned length)
    {
        copy_match_wrapping(dict, mask, at, distance + 1, length);
        at = (at + length) & mask;
    }
    std::uint32_t position() const { return at; }
};

// Decodes symbols until at least target bytes are produced (a last match may overshoot
// by up to 258) or a block header fails, and leaves the write position behind them.
template <typename Writer>
static void decode_symbols(unsigned target)
{
    Writer w(target);
    const std::uint32_t* const main_table = dec.main_table;
    const std::uint32_t* const length_table = dec.length_table;
    unsigned counter = dec.block_counter;
    DecBits b = dec.bits;
    const std::uint32_t* const words = dec_bit_buffer;

    while (w.wants_more()) {
        if (counter == 0) {
            dec_fill(b, words);
            dec.bits = b;
            bool ok = dec_read_block_header();
            b = dec.bits;
            counter = dec.block_counter;
            if (!ok) {
                dec.entry_failed = 1;
                break;
            }
        }
        // At least 11 bits are in the window here. The lookup takes a distance symbol's
        // extra bits with its code (up to 32 bits in all): they are the low bits of the
        // consumed ones.
        std::uint32_t entry = main_table[b.hold >> (64 - DEC_TABLE_BITS)];
        dec_fill(b, words);
        std::uint32_t consumed = (std::uint32_t)(b.hold >> (63 - dec_entry_bits(entry)) >> 1);
        dec_drop(b, dec_entry_bits(entry));
        counter = (counter - 1) & 0xFFFF;
        unsigned x = dec_entry_symbol(entry);

        if (x < 256) {
            w.literal(x);
            continue;
        }

        std::uint32_t distance;
        unsigned base;
        if (x <= 259) {
            // A recent distance moves to the front; the newer ones move back one place.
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
                distance = (1u << (e - 1)) + (consumed & ((1u << (e - 1)) - 1));
            dec.recent_index = (dec.recent_index + 1) & 3;
            dec.recent[dec.recent_index] = distance;
            base = distance <= 255 ? 2 : distance <= 8191 ? 3 : 4;
        }
        // The length code and the next symbol's lookup need 22 bits. Usually the window
        // still holds them after the distance, so this branch is well predicted.
        if (b.have < 2 * DEC_TABLE_BITS)
            dec_fill(b, words);
        std::uint32_t length_entry = length_table[b.hold >> (64 - DEC_TABLE_BITS)];
        dec_drop(b, dec_entry_bits(length_entry));
        w.match(distance, dec_entry_symbol(length_entry) + base);
    }
    dec_fill(b, words);
    dec.bits = b;
    dec.block_counter = (std::uint16_t)counter;
    dec.write_position = w.position() & dec.dictionary_mask;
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
    bool away_from_the_end = (std::uint64_t)block_start + (unsigned)target + DEC_LONGEST_MATCH + DEC_COPY_RESERVE
        <= dec.dictionary_mask;
    if (away_from_the_end)
        decode_symbols<DirectWriter>((unsigned)target);
    else
        decode_symbols<WrappingWriter>((unsigned)target);
    // Never more than the smallest dictionary: the difference of the positions is exact.
    unsigned produced = (dec.write_position - block_start) & dec.dictionary_mask;

    // A malformed stream may overshoot the entry's end with its last match: those bytes
    // stay in the dictionary but are not returned.
    unsigned out = produced < (unsigned)remaining ? produced : (unsigned)remaining;
    std::uint32_t size = dec.dictionary_mask + 1;
    unsigned first = size - block_start;
    if (first >= out) {
        dec_data_crc = ace_crc32_copy(dec_data_crc, buffer, dec.dictionary + block_start, out);
    } else {
        dec_data_crc = ace_crc32_copy(dec_data_crc, buffer, dec.dictionary + block_start, first);
        dec_data_crc = ace_crc32_copy(dec_data_crc, buffer + first, dec.dictionary, out - first);
    }
    dec.remaining -= (std::int32_t)produced;
    return out;
}
