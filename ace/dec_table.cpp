// The table builder. The order of symbols among codes of equal length is defined by the
// range sort below (an unstable quicksort); archives depend on it, so it is reproduced
// step for step rather than replaced by a stable sort.
#include "ace/dec_state.h"

static void swap_entries(int a, int b)
{
    std::uint8_t key = dec.sort_keys[a];
    dec.sort_keys[a] = dec.sort_keys[b];
    dec.sort_keys[b] = key;
    std::uint16_t symbol = dec.sort_symbols[a];
    dec.sort_symbols[a] = dec.sort_symbols[b];
    dec.sort_symbols[b] = symbol;
}

// Sorts entries left..right into descending order of key.
static void range_sort(int left, int right)
{
    const std::uint8_t* key = dec.sort_keys;
    std::uint8_t p = key[right];
    int i = left;
    int j = right;
    do {
        while (key[i] > p)
            i++;
        while (key[j] < p)
            j--;
        if (i <= j) {
            swap_entries(i, j);
            i++;
            j--;
        }
    } while (i < j);

    if (left < j) {
        if (left < j - 1)
            range_sort(left, j);
        else if (key[left] < key[j])
            swap_entries(left, j);
    }
    if (right > i) {
        if (i < right - 1)
            range_sort(i, right);
        else if (key[i] < key[right])
            swap_entries(i, right);
    }
}

bool dec_build_table(unsigned bits, unsigned n, std::uint8_t* lengths, std::uint32_t* table)
{
    std::uint8_t* key = dec.sort_keys;
    for (unsigned k = 0; k <= n; k++) {
        key[k] = lengths[k];
        dec.sort_symbols[k] = (std::uint16_t)k;
    }
    if (n > 0)
        range_sort(0, (int)n);
    key[n + 1] = 0;

    unsigned used = 0;
    while (key[used] != 0)
        used++;
    if (used < 2) {
        lengths[dec.sort_symbols[0]] = 1;
        if (used == 0)
            used = 1;
    }

    // Shortest codes first; a full table ends the fill, a code past its end fails it.
    const unsigned size = 1u << bits;
    unsigned fill = 0;
    for (int k = (int)used - 1; k >= 0 && fill < size; k--) {
        unsigned length = key[k];
        if (length > bits)
            return false;
        unsigned span = 1u << (bits - length);
        if (fill + span > size)
            return false;
        std::uint32_t symbol = dec.sort_symbols[k];
        std::uint32_t entry = symbol | ((std::uint32_t)lengths[symbol] << 16);
        for (unsigned e = 0; e < span; e++)
            table[fill + e] = entry;
        fill += span;
    }
    // Entries no code reaches keep their symbol (0, or a pre-code symbol built in the
    // same storage); a lookup there consumes that symbol's length in this code.
    for (; fill < size; fill++) {
        std::uint32_t symbol = table[fill] & 0xFFFF;
        table[fill] = symbol | ((std::uint32_t)lengths[symbol] << 16);
    }
    return true;
}
