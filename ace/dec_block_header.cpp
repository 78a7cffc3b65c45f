// Block headers: the code lengths of the main and the length code, each sent through a
// small pre-code as differences modulo the number of length values, with runs of zeros
// that repeat the previous value; then the number of main symbols in the block.
#include "ace/dec_state.h"

constexpr unsigned PRECODE_ENTRIES = 1u << DEC_PRECODE_BITS;
constexpr unsigned LONGEST_RUN = 19;  // a run of zeros: 4 + a 4-bit count

// Receives the code lengths of symbols 0..largest and builds their table of 11 bits.
static bool read_code_lengths(DecBits& b, unsigned largest, std::uint8_t* lengths, std::uint32_t* table, bool main_code)
{
    // The whole table starts empty; the table builder reads entries beyond the pre-code's
    // 128 as empty, so only those need clearing here.
    std::memset(lengths, 0, largest + 1);
    std::memset(table, 0, sizeof(std::uint32_t) * PRECODE_ENTRIES);

    unsigned n = dec_get_bits(b, 9);
    if (n > largest)
        n = largest;
    unsigned offset = dec_get_bits(b, 4);
    unsigned values_used = dec_get_bits(b, 4);  // pre-code symbol values_used is the zero run
    for (unsigned s = 0; s <= values_used; s++)
        dec.precode_lengths[s] = (std::uint8_t)dec_get_bits(b, 3);
    if (!dec_build_table(DEC_PRECODE_BITS, values_used, dec.precode_lengths, table))
        return false;

    // A symbol takes at most 11 bits with its run length: one fill per symbol.
    std::uint8_t values[DEC_MAIN_SYMBOLS + LONGEST_RUN];
    const std::uint32_t* const words = dec_bit_buffer;
    unsigned j = 0;
    while (j <= n) {
        std::uint32_t entry = table[b.hold >> (64 - DEC_PRECODE_BITS)];
        dec_fill(b, words);
        unsigned s = dec_entry_symbol(entry);
        unsigned bits = dec_entry_bits(entry);
        if (s < values_used) {
            dec_drop(b, bits);
            values[j++] = (std::uint8_t)s;
        } else {
            // A run never passes symbol n: the zeros written beyond it are not read.
            unsigned run = (unsigned)(b.hold << bits >> 60) + 4;
            dec_drop(b, bits + 4);
            std::memset(values + j, 0, LONGEST_RUN);
            j = j + run <= n + 1 ? j + run : n + 1;
        }
    }
    dec_fill(b, words);
    // Each difference and each running value is below values_used, so their sum taken
    // modulo values_used needs at most one subtraction, made without a branch (whether
    // it is needed follows the data).
    if (values_used != 0)
        for (unsigned i = 1; i <= n; i++) {
            unsigned v = values[i] + values[i - 1];
            v -= values_used & (0u - (unsigned)(v >= values_used));
            values[i] = (std::uint8_t)v;
        }
    for (unsigned i = 0; i <= n; i++)
        lengths[i] = values[i] != 0 ? (std::uint8_t)(values[i] + offset) : 0;

    return dec_build_table(DEC_TABLE_BITS, n, lengths, table, main_code);
}

bool dec_read_block_header()
{
    DecBits b = dec.bits;
    bool ok = read_code_lengths(b, DEC_MAIN_SYMBOLS - 1, dec.main_lengths, dec.main_table, true)
        && read_code_lengths(b, DEC_LENGTH_SYMBOLS - 1, dec.length_lengths, dec.length_table, false);
    if (ok)
        dec.block_counter = (std::uint16_t)dec_get_bits(b, 15);
    dec.bits = b;
    return ok;
}
