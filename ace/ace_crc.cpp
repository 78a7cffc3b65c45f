// The CRC-32 register of the archive format: the reflected polynomial 0xEDB88320, a
// register that starts at 0xFFFFFFFF and is never complemented. Sixteen bytes at a time
// are folded in through fifteen further tables derived from the byte table (the same
// result as the byte-wise update, several times faster on the decoder's output).
//
// Longer runs go in two lanes side by side, which keeps two independent chains of table
// lookups in flight: the first lane continues the register, the second starts from 0,
// and the first lane's result is carried over the second lane's length before the two
// are combined (the register is linear in its start value and in the bytes).
//
// Where the processor multiplies without carries (x86 PCLMULQDQ, checked at run time),
// runs of 64 bytes or more are folded 16 bytes at a time instead (ace_crc_fold.cpp),
// several times faster again; the tables remain the way everywhere else.
#include <cstring>

#include "ace/ace_crc.h"
#include "ace/ace_reader.h"

enum { LANE = 128 };  // bytes per lane

static std::uint32_t crc_tables[16][256];
// lane_shift[k][v]: the register after LANE zero bytes, from the start value v << 8k.
static std::uint32_t lane_shift[4][256];

static std::uint32_t over_zero_bytes(std::uint32_t crc, unsigned count)
{
    while (count--)
        crc = crc_tables[0][crc & 0xFF] ^ (crc >> 8);
    return crc;
}

void ace_crc32_init()
{
    for (std::uint32_t i = 0; i < 256; i++) {
        std::uint32_t r = i;
        for (int bit = 0; bit < 8; bit++)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        crc_tables[0][i] = r;
    }
    for (int t = 1; t < 16; t++)
        for (int i = 0; i < 256; i++) {
            std::uint32_t prev = crc_tables[t - 1][i];
            crc_tables[t][i] = crc_tables[0][prev & 0xFF] ^ (prev >> 8);
        }
    // Linear in the start value: each entry is the sum of its bits' images.
    std::uint32_t bit_image[32];
    for (int b = 0; b < 32; b++)
        bit_image[b] = over_zero_bytes(1u << b, LANE);
    for (int k = 0; k < 4; k++)
        for (int v = 0; v < 256; v++) {
            std::uint32_t r = 0;
            for (int b = 0; b < 8; b++)
                if (v & (1 << b))
                    r ^= bit_image[8 * k + b];
            lane_shift[k][v] = r;
        }
}

static inline std::uint32_t load_le32(const unsigned char* p)
{
    return (std::uint32_t)p[0] | ((std::uint32_t)p[1] << 8) | ((std::uint32_t)p[2] << 16)
        | ((std::uint32_t)p[3] << 24);
}

// Folds the 16 bytes at p into the register.
static inline std::uint32_t fold16(std::uint32_t crc, const unsigned char* p)
{
    const std::uint32_t(*t)[256] = crc_tables;
    std::uint32_t a = crc ^ load_le32(p);
    std::uint32_t b = load_le32(p + 4);
    std::uint32_t c = load_le32(p + 8);
    std::uint32_t d = load_le32(p + 12);
    return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24]
        ^ t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24]
        ^ t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24]
        ^ t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
}

static inline std::uint32_t over_lane(std::uint32_t crc)
{
    return lane_shift[0][crc & 0xFF] ^ lane_shift[1][(crc >> 8) & 0xFF] ^ lane_shift[2][(crc >> 16) & 0xFF]
        ^ lane_shift[3][crc >> 24];
}

// Counts count bytes from p into the register; with Copy, also copies them to d.
template <bool Copy>
static std::uint32_t crc_run(std::uint32_t crc, unsigned char* d, const unsigned char* p, unsigned count)
{
    for (; count >= 2 * LANE; count -= 2 * LANE, p += 2 * LANE, d += Copy ? 2 * LANE : 0) {
        std::uint32_t first = crc;
        std::uint32_t second = 0;
        for (unsigned k = 0; k < LANE; k += 16) {
            if (Copy) {
                std::memcpy(d + k, p + k, 16);
                std::memcpy(d + LANE + k, p + LANE + k, 16);
            }
            first = fold16(first, p + k);
            second = fold16(second, p + LANE + k);
        }
        crc = over_lane(first) ^ second;
    }
    for (; count >= 16; count -= 16, p += 16, d += Copy ? 16 : 0) {
        if (Copy)
            std::memcpy(d, p, 16);
        crc = fold16(crc, p);
    }
    while (count--) {
        crc = crc_tables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
        if (Copy)
            *d++ = *p;
        p++;
    }
    return crc;
}

std::uint32_t ace_crc32_tables(std::uint32_t crc, const void* bytes, unsigned count)
{
    return crc_run<false>(crc, nullptr, static_cast<const unsigned char*>(bytes), count);
}

std::uint32_t ace_crc32(std::uint32_t crc, const void* bytes, unsigned count)
{
    if (count >= ACE_CRC_FOLD_MIN && ace_crc_can_fold())
        return ace_crc32_fold(crc, bytes, count);
    return ace_crc32_tables(crc, bytes, count);
}

// With the tables, the decoder's bytes are counted on their way into or out of the
// dictionary, so that they are read once for both; folding is fast enough to read them
// again from the copy, still in the cache.
std::uint32_t ace_crc32_copy(std::uint32_t crc, void* to, const void* from, unsigned count)
{
    if (count >= ACE_CRC_FOLD_MIN && ace_crc_can_fold()) {
        std::memcpy(to, from, count);
        return ace_crc32_fold(crc, to, count);
    }
    return crc_run<true>(crc, static_cast<unsigned char*>(to), static_cast<const unsigned char*>(from), count);
}
