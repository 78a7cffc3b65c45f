// Decoding method 1: literals and matches, Huffman-coded through the main and the
// length table. Block by block they go into the dictionary and each call copies its
// bytes out, counting them into the data CRC on the way; a caller with room for large
// pieces has them decoded straight into its buffer instead, and the dictionary takes a
// copy of each piece afterwards.
#include <cassert>

#include "ace/ace_reader.h"
#include "ace/dec_state.h"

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
// when the distance is at least a piece. The last piece may write up to piece - 1 bytes
// past the match; in the dictionary (`keep_past`) those are put back afterwards (they are
// the oldest bytes of the dictionary, still in reach of the longest distances).
template <unsigned piece, bool keep_past>
static inline void copy_in_pieces(unsigned char* to, const unsigned char* from, unsigned length)
{
    unsigned char saved[piece];
    if constexpr (keep_past)
        std::memcpy(saved, to + length, piece);
    std::memcpy(to, from, piece);
    for (unsigned done = piece; done < length; done += piece)
        std::memcpy(to + done, from + done, piece);
    if constexpr (keep_past)
        std::memcpy(to + length, saved, piece);
}

// The same copy where neither end wraps and DEC_COPY_RESERVE bytes past the match may be
// written.
template <bool keep_past>
static inline void copy_match(unsigned char* to, std::uint32_t distance, unsigned length)
{
    const unsigned char* from = to - distance;
    if (distance >= 16) {
        copy_in_pieces<16, keep_past>(to, from, length);
    } else if (distance >= 8) {
        copy_in_pieces<8, keep_past>(to, from, length);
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
            copy_match<true>(out, distance + 1, length);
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

// Straight into the caller's buffer, which has room for DEC_DIRECT_SLACK bytes past the
// target: matches are copied in pieces that may write past their end. In the dictionary
// a match reaches back its distance modulo the dictionary's size (counted from 1 up to
// the size); what it reaches before the buffer comes from the dictionary, which holds
// every byte before the piece.
struct BufferWriter {
    unsigned char* const begin;
    unsigned char* out;
    unsigned char* const end;
    const unsigned char* const dict;
    const std::uint32_t mask;
    const std::uint32_t start;  // the dictionary position of begin

    BufferWriter(unsigned char* buffer, unsigned target)
        : begin(buffer), out(buffer), end(buffer + target), dict(dec.dictionary), mask(dec.dictionary_mask),
          start(dec.write_position)
    {
    }
    bool wants_more() const { return out < end; }
    void literal(unsigned x) { *out++ = (unsigned char)x; }
    void match(std::uint32_t distance, unsigned length)
    {
        std::uint32_t back = (distance & mask) + 1;
        if (back <= (std::uint32_t)(out - begin))
            copy_match<false>(out, back, length);
        else
            copy_from_before(back, length);
        out += length;
    }

    void copy_from_before(std::uint32_t back, unsigned length)
    {
        std::int64_t before = (std::int64_t)back - (out - begin);  // source bytes before begin
        for (unsigned k = 0; k < length; k++, before--)
            out[k] = before > 0 ? dict[(start - (std::uint32_t)before) & mask] : out[(std::ptrdiff_t)k - back];
    }
};

// Decodes symbols until at least target bytes are produced (a last match may overshoot
// by up to 258) or a block header fails.
template <typename Writer>
static void decode_symbols(Writer& w)
{
    const std::uint32_t* const main_table = dec.main_table;
    const std::uint32_t* const length_table = dec.length_table;
    unsigned counter = dec.block_counter;
    DecBits b = dec.bits;
    const std::uint32_t* const words = dec_bit_buffer;

    // The loop's reads rest on these rules:
    // - A lookup indexes a table of 2^11 entries by the window's top 11 bits, so it never
    //   leaves the table, whatever the stream holds.
    // - An entry consumes at most 32 bits: a reached code of at most 11 bits (the table
    //   builder refuses longer ones) with up to 21 extra distance bits, or, for an entry
    //   no code reaches (a damaged stream), its symbol's length of at most 29. So
    //   `hold >> (63 - n) >> 1` reads the n consumed bits with shifts below 64, n = 0 too.
    // - In a well-formed stream at least 11 bits are in the window before each lookup:
    //   dec_fill leaves 32 to 64, a symbol takes at most 32 and the length code at most 11
    //   after the refill before it. An unreached entry of a damaged stream may take more;
    //   the loop then reads zero bits until the entry's end, and its CRC reports it.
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
        // The lookup takes a distance symbol's extra bits with its code: they are the low
        // bits of the consumed ones.
        std::uint32_t entry = main_table[b.hold >> (64 - DEC_TABLE_BITS)];
        assert(dec_entry_bits(entry) <= 32);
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
        assert(dec_entry_bits(length_entry) <= 29);
        dec_drop(b, dec_entry_bits(length_entry));
        w.match(distance, dec_entry_symbol(length_entry) + base);
    }
    dec_fill(b, words);
    dec.bits = b;
    dec.block_counter = (std::uint16_t)counter;
}

template <typename Writer>
static void decode_into_dictionary(unsigned target)
{
    Writer w(target);
    decode_symbols(w);
    dec.write_position = w.position() & dec.dictionary_mask;
}

// Decodes at least target bytes (target < DEC_BLOCK_CAPACITY) into the dictionary and
// copies those of the entry into buffer.
static unsigned block_through_dictionary(unsigned char* buffer, unsigned target)
{
    std::int32_t remaining = dec.remaining;
    std::uint32_t block_start = dec.write_position;
    bool away_from_the_end = (std::uint64_t)block_start + target + DEC_LONGEST_MATCH + DEC_COPY_RESERVE
        <= dec.dictionary_mask;
    if (away_from_the_end)
        decode_into_dictionary<DirectWriter>(target);
    else
        decode_into_dictionary<WrappingWriter>(target);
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
    return block_through_dictionary(buffer, (unsigned)target);
}

unsigned dec_lz_into(unsigned char* buffer, unsigned capacity)
{
    if (dec.entry_failed || dec.remaining <= 0)
        return 0;
    unsigned got = 0;
    if (capacity > DEC_DIRECT_SLACK) {
        unsigned target = capacity - DEC_DIRECT_SLACK;
        if ((std::uint32_t)dec.remaining < target)
            target = (unsigned)dec.remaining;
        BufferWriter w(buffer, target);
        decode_symbols(w);
        got = dec_take_piece(buffer, (unsigned)(w.out - buffer));
    }
    // The entry's last bytes when the buffer has no room for the overshoot of a last
    // match: through the dictionary, which takes it (never more than DEC_DIRECT_SLACK
    // bytes, so that the difference of the positions stays exact).
    std::int32_t remaining = dec.remaining;
    if (!dec.entry_failed && remaining > 0 && (unsigned)remaining <= capacity - got)
        got += block_through_dictionary(buffer + got, (unsigned)remaining);
    return got;
}
