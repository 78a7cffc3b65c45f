// The CRC-32 register of the archive format: the reflected polynomial 0xEDB88320, a
// register that starts at 0xFFFFFFFF and is never complemented. Eight bytes at a time are
// folded in through seven further tables derived from the byte table (the same result as
// the byte-wise update, several times faster on the decoder's output).
#include "ace/ace_reader.h"

static std::uint32_t crc_tables[8][256];

void ace_crc32_init()
{
    for (std::uint32_t i = 0; i < 256; i++) {
        std::uint32_t r = i;
        for (int bit = 0; bit < 8; bit++)
            r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        crc_tables[0][i] = r;
    }
    for (int t = 1; t < 8; t++)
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

std::uint32_t ace_crc32(std::uint32_t crc, const void* bytes, unsigned count)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    const std::uint32_t(*t)[256] = crc_tables;
    while (count >= 8) {
        std::uint32_t lo = crc ^ load_le32(p);
        std::uint32_t hi = load_le32(p + 4);
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
            ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        count -= 8;
    }
    while (count--)
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}
