// The CRC-32 register of the archive format: the reflected polynomial 0xEDB88320, a
// register that starts at 0xFFFFFFFF and is never complemented. Sixteen bytes at a time
// are folded in through fifteen further tables derived from the byte table (the same
// result as the byte-wise update, several times faster on the decoder's output).
#include <cstring>

#include "ace/ace_reader.h"

static std::uint32_t crc_tables[16][256];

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

std::uint32_t ace_crc32(std::uint32_t crc, const void* bytes, unsigned count)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (; count >= 16; count -= 16, p += 16)
        crc = fold16(crc, p);
    while (count--)
        crc = crc_tables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The decoder's bytes are counted on their way into or out of the dictionary, so that
// they are read once for both.
std::uint32_t ace_crc32_copy(std::uint32_t crc, void* to, const void* from, unsigned count)
{
    unsigned char* d = static_cast<unsigned char*>(to);
    const unsigned char* p = static_cast<const unsigned char*>(from);
    for (; count >= 16; count -= 16, p += 16, d += 16) {
        std::memcpy(d, p, 16);
        crc = fold16(crc, p);
    }
    while (count--) {
        crc = crc_tables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
        *d++ = *p++;
    }
    return crc;
}
