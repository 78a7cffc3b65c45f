// Module state of the decompressor, shared by its source files (bit reader, table
// builder, block headers, symbol decoding). One instance, living for one package run.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "ace/decompressor.h"

enum {
    DEC_MAIN_SYMBOLS = 283,          // largest main symbol 282
    DEC_LENGTH_SYMBOLS = 256,        // largest length symbol 255
    DEC_TABLE_BITS = 11,
    DEC_PRECODE_BITS = 7,
    DEC_LONGEST_MATCH = 259,
    DEC_REFILL_INDEX = 1022,         // the last two words move to the front at a refill
    DEC_COPY_RESERVE = 16,           // bytes a match copy may write past its end
    // Room past its target that a piece decoded straight into a buffer needs: a last
    // match's overshoot and its copy's.
    DEC_DIRECT_SLACK = DEC_LONGEST_MATCH + DEC_COPY_RESERVE
};

// The bit reader. The packed stream is a sequence of words, each read from its most
// significant bit down; `hold` keeps the next 32..64 bits of it at the top (its high 32
// bits are the window), `have` counts them, `next_word` is the buffer word that goes in
// next. The buffer is refilled once its last word has gone in. Hot loops work on a local
// copy so that the registers stay in registers.
struct DecBits {
    std::uint64_t hold;
    unsigned have;
    unsigned next_word;
};

struct DecState {
    unsigned char* dictionary;
    unsigned dictionary_bits;
    std::uint32_t dictionary_mask;
    std::uint32_t write_position;
    int first_file;

    DecBits bits;

    std::uint8_t main_lengths[DEC_MAIN_SYMBOLS];
    // Table entries (dec_entry) hold a symbol and the number of bits its lookup consumes
    // (the symbol's code length), so that one load decodes a symbol.
    std::uint32_t main_table[1 << DEC_TABLE_BITS];
    std::uint8_t length_lengths[DEC_MAIN_SYMBOLS];
    std::uint32_t length_table[1 << DEC_TABLE_BITS];
    std::uint8_t precode_lengths[16];
    // The table builder's work array: each entry is a sort key (a code length) in the
    // high 16 bits and its symbol in the low 16, so that a swap moves both at once.
    std::uint32_t sort_entries[DEC_MAIN_SYMBOLS + 1];

    std::uint32_t recent[4];
    unsigned recent_index;
    std::uint16_t block_counter;
    std::int32_t remaining;
    int entry_failed;                // a code table could not be built: the entry is over
};

extern DecState dec;

// A table entry: in the low 8 bits the number of bits its lookup consumes, above them the
// symbol. The main code's distance symbols 262..282 are followed by 1..21 extra bits of
// distance; their entries consume code and extra bits in one step. A lookup never
// consumes more than 32 bits (a code that a lookup reaches is at most 11 bits long), so
// the count is also the entry's low 6 bits: the bits a 64-bit shift uses of its count,
// and the bit reader can shift by the entry as it is loaded.
enum { DEC_FIRST_LONG_DISTANCE = 262 };

inline unsigned dec_extra_bits(unsigned main_symbol)
{
    return main_symbol >= DEC_FIRST_LONG_DISTANCE ? main_symbol - (DEC_FIRST_LONG_DISTANCE - 1) : 0;
}
inline std::uint32_t dec_entry(unsigned symbol, unsigned consumed) { return (symbol << 8) | consumed; }
inline unsigned dec_entry_bits(std::uint32_t entry) { return entry & 63; }
inline unsigned dec_entry_symbol(std::uint32_t entry) { return entry >> 8; }

// The bit buffer holds the packed stream as little-endian 32-bit words.
inline std::uint32_t dec_word(unsigned index, const std::uint32_t* words = dec_bit_buffer)
{
    std::uint32_t w;
    std::memcpy(&w, words + index, 4);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap32(w);
    return w;
}

void dec_prime_bits();
// Moves the last two words to the front and reads the next 4088 bytes behind them.
void dec_refill_bits();

inline std::uint32_t dec_window(const DecBits& b) { return (std::uint32_t)(b.hold >> 32); }

// Advances by n bits (n < 32); the window then again holds the next 32 bits.
inline void dec_consume(DecBits& b, unsigned n)
{
    b.hold <<= n;
    b.have -= n;
    if (b.have < 32) {
        b.hold |= (std::uint64_t)dec_word(b.next_word) << (32 - b.have);
        b.have += 32;
        if (++b.next_word == DEC_BIT_BUFFER_WORDS) {
            dec_refill_bits();
            b.next_word = 2;
        }
    }
}

// The symbol loop's reader. Whether a word must go in varies from symbol to symbol, so a
// branch on it would often be mispredicted: dec_fill adds the next word without one when
// 32 bits or fewer are left (afterwards 32..64 are), and dec_drop consumes without
// refilling, so that `have` may fall below 32 until the next dec_fill. A lookup made
// before the fill reads bits that are already there; the fill then runs beside it.
// `words` is the bit buffer, passed in so that a loop can keep it in a register.
inline void dec_fill(DecBits& b, const std::uint32_t* words)
{
    std::uint64_t needed = b.have <= 32;
    std::uint64_t word = dec_word(b.next_word, words);
    b.hold |= (word << ((32 - b.have) & 63)) & (0 - needed);
    b.have += 32 * (unsigned)needed;
    b.next_word += (unsigned)needed;
    if (b.next_word == DEC_BIT_BUFFER_WORDS) {
        dec_refill_bits();
        b.next_word = 2;
    }
}

inline void dec_drop(DecBits& b, unsigned n)
{
    b.hold <<= n;
    b.have -= n;
}

// Reads n bits, 1 <= n <= 21.
inline unsigned dec_get_bits(DecBits& b, unsigned n)
{
    unsigned value = dec_window(b) >> (32 - n);
    dec_consume(b, n);
    return value;
}

// Builds a decoding table of 2^bits entries from the code lengths of symbols 0..n.
// Returns false when a code would pass the end of the table. Entries that no code reaches
// keep their symbol; all entries get the code length of their symbol. In the main code's
// table (main_code) the entries of distance symbols also consume their extra bits.
bool dec_build_table(unsigned bits, unsigned n, std::uint8_t* lengths, std::uint32_t* table, bool main_code = false);

// Reads the code lengths of both codes and the block size; false when a table fails.
bool dec_read_block_header();

// One output block of a method-1 entry.
unsigned dec_lz_block(unsigned char* buffer, unsigned capacity);
// The next piece of a method-1 entry, decoded straight into buffer.
unsigned dec_lz_into(unsigned char* buffer, unsigned capacity);

// Takes count bytes that were placed in buffer for the write position: the dictionary
// gets a copy, the data CRC those of the entry (an overshoot past its end is not), the
// entry's remaining size goes down. Returns the bytes of the entry.
unsigned dec_take_piece(const unsigned char* buffer, unsigned count);
