// The table builder. The order of symbols among codes of equal length is defined by the
// range sort below (an unstable quicksort); archives depend on it, so it is reproduced
// step for step rather than replaced by a stable sort.
#include <utility>

#include "ace/dec_state.h"

static inline unsigned key_of(std::uint32_t entry)
{
    return entry >> 16;
}

static void range_sort(std::uint32_t* e, int left, int right, bool shortcut);

// What the range sort does to a range whose keys are all equal depends only on the
// range's length. Most of the sort's work lies in such ranges (runs of unused symbols
// and of codes of one length), so that rearrangement is worked out for every length, by
// the sort itself, when the first table is built, and then applied in one pass. The
// table is constant from then on (its construction is thread-safe).
enum { MAX_RANGE = DEC_MAIN_SYMBOLS + 1 };
struct EqualOrders {
    std::uint16_t order[MAX_RANGE * (MAX_RANGE + 1) / 2];  // length n's at n * (n - 1) / 2
};

static const std::uint16_t* equal_order(unsigned n)
{
    static const EqualOrders orders = [] {
        EqualOrders all{};
        std::uint32_t probe[MAX_RANGE];
        for (unsigned length = 1; length <= MAX_RANGE; length++) {
            for (unsigned k = 0; k < length; k++)
                probe[k] = k;
            range_sort(probe, 0, (int)length - 1, false);
            for (unsigned k = 0; k < length; k++)
                all.order[length * (length - 1) / 2 + k] = (std::uint16_t)probe[k];
        }
        return all;
    }();
    return orders.order + n * (n - 1) / 2;
}

// Sorts entries left..right into descending order of key.
static void range_sort(std::uint32_t* e, int left, int right, bool shortcut)
{
    if (shortcut) {
        unsigned first = key_of(e[left]);
        int t = left + 1;
        while (t <= right && key_of(e[t]) == first)
            t++;
        if (t > right) {
            // Only the order of symbols that have a code is ever read, and the first
            // entry's symbol when no symbol has one.
            if (first == 0 && left > 0)
                return;
            unsigned n = (unsigned)(right - left + 1);
            const std::uint16_t* order = equal_order(n);
            std::uint32_t copy[MAX_RANGE];
            std::memcpy(copy, e + left, n * sizeof *e);
            for (unsigned k = 0; k < n; k++)
                e[left + k] = copy[order[k]];
            return;
        }
    }

    // Keys are the high half of an entry: comparing whole entries with these bounds
    // compares keys with p.
    unsigned p = key_of(e[right]);
    const std::uint32_t above_p = (p + 1) << 16;
    const std::uint32_t below_p = p << 16;
    int i = left;
    int j = right;
    do {
        while (e[i] >= above_p)
            i++;
        while (e[j] < below_p)
            j--;
        if (i <= j) {
            std::swap(e[i], e[j]);
            i++;
            j--;
        }
    } while (i < j);

    if (left < j) {
        if (left < j - 1)
            range_sort(e, left, j, shortcut);
        else if (key_of(e[left]) < key_of(e[j]))
            std::swap(e[left], e[j]);
    }
    if (right > i) {
        if (i < right - 1)
            range_sort(e, i, right, shortcut);
        else if (key_of(e[i]) < key_of(e[right]))
            std::swap(e[i], e[right]);
    }
}

bool dec_build_table(unsigned bits, unsigned n, std::uint8_t* lengths, std::uint32_t* table, bool main_code)
{
    std::uint32_t* e = dec.sort_entries;
    for (unsigned k = 0; k <= n; k++)
        e[k] = ((std::uint32_t)lengths[k] << 16) | k;
    if (n > 0)
        range_sort(e, 0, (int)n, true);
    e[n + 1] = 0;

    unsigned used = 0;
    while (key_of(e[used]) != 0)
        used++;
    if (used < 2) {
        lengths[e[0] & 0xFFFF] = 1;
        if (used == 0)
            used = 1;
    }

    // Shortest codes first; a full table ends the fill, a code past its end fails it.
    const unsigned size = 1u << bits;
    unsigned fill = 0;
    for (int k = (int)used - 1; k >= 0 && fill < size; k--) {
        unsigned length = key_of(e[k]);
        if (length > bits)
            return false;
        unsigned span = 1u << (bits - length);
        if (fill + span > size)
            return false;
        std::uint32_t symbol = e[k] & 0xFFFF;
        std::uint32_t entry = dec_entry(symbol, lengths[symbol] + (main_code ? dec_extra_bits(symbol) : 0));
        for (unsigned i = 0; i < span; i++)
            table[fill + i] = entry;
        fill += span;
    }
    // Entries no code reaches keep their symbol: a pre-code symbol within the first 128
    // entries (the pre-code table is built in the same storage), 0 beyond them; a lookup
    // there consumes that symbol's length in this code (a symbol below 16: no extra bits).
    for (; fill < size; fill++) {
        unsigned symbol = fill < (1u << DEC_PRECODE_BITS) ? dec_entry_symbol(table[fill]) : 0;
        table[fill] = dec_entry(symbol, lengths[symbol]);
    }
    return true;
}
