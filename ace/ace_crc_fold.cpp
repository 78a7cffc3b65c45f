// CRC-32 by folding: 16 bytes of the message are a polynomial of degree below 128, and
// multiplying it by x^D modulo the generator moves it D bits further along the message
// without changing the remainder. Each 16-byte accumulator is folded onto the bytes that
// follow it with two carry-less multiplications; four accumulators run side by side over
// 64 bytes at a time and are folded into one at the end. What is left, 16 bytes of
// accumulator, goes through the byte tables from a zero register, which multiplies it by
// x^32 and reduces it: that is the register of the whole message.
//
// Bit order: the register's format reverses bits, so the first bit of the message (bit 0
// of its first byte) is its highest power. Read as a little-endian 128-bit number, bit k
// of an accumulator is the coefficient of x^(127-k); its first 8 bytes hold the higher
// powers.
#include <cstring>

#include "ace/ace_crc.h"

#if defined(__x86_64__) || defined(__i386__)

namespace {

typedef long long Vec __attribute__((vector_size(16)));

// x^n modulo the generator x^32 + 0x04C11DB7 (plain bit order, x^31 in bit 31).
constexpr std::uint32_t power_mod(unsigned n)
{
    std::uint64_t r = 1;
    for (unsigned k = 0; k < n; k++) {
        r <<= 1;
        if (r & (1ull << 32))
            r ^= 0x104C11DB7ull;
    }
    return (std::uint32_t)r;
}

// A multiplier in the order the multiplication wants: x^d in bit 63-d of a 64-bit half.
// The product of two such halves comes out one place short of the 128-bit order
// (bit k stands for x^(126-k)), so each constant carries one power of x less.
constexpr long long multiplier(unsigned n)
{
    std::uint32_t r = power_mod(n - 1);
    std::uint64_t m = 0;
    for (unsigned d = 0; d < 32; d++)
        if (r & (1u << d))
            m |= 1ull << (63 - d);
    return (long long)m;
}

// Folding D bits on: the first half (x^64 and above in the accumulator) times x^(D+64),
// the second half times x^D.
constexpr Vec fold_by(unsigned bits) { return Vec{multiplier(bits + 64), multiplier(bits)}; }

__attribute__((target("pclmul"))) inline Vec fold(Vec x, Vec by)
{
    return __builtin_ia32_pclmulqdq128(x, by, 0x00) ^ __builtin_ia32_pclmulqdq128(x, by, 0x11);
}

inline Vec load(const unsigned char* p)
{
    Vec v;
    std::memcpy(&v, p, 16);
    return v;
}

}  // namespace

bool ace_crc_can_fold()
{
    static const bool can = __builtin_cpu_supports("pclmul");
    return can;
}

__attribute__((target("pclmul"))) std::uint32_t ace_crc32_fold(std::uint32_t crc, const void* bytes, unsigned count)
{
    constexpr Vec by_16 = fold_by(128);
    constexpr Vec by_64 = fold_by(512);
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    // The register enters as the message's first 32 bits, added to them.
    Vec x0 = load(p) ^ Vec{(long long)crc, 0};
    Vec x1 = load(p + 16);
    Vec x2 = load(p + 32);
    Vec x3 = load(p + 48);
    p += 64;
    count -= 64;
    for (; count >= 64; count -= 64, p += 64) {
        x0 = fold(x0, by_64) ^ load(p);
        x1 = fold(x1, by_64) ^ load(p + 16);
        x2 = fold(x2, by_64) ^ load(p + 32);
        x3 = fold(x3, by_64) ^ load(p + 48);
    }
    Vec x = fold(fold(fold(x0, by_16) ^ x1, by_16) ^ x2, by_16) ^ x3;
    for (; count >= 16; count -= 16, p += 16)
        x = fold(x, by_16) ^ load(p);
    unsigned char rest[16];
    std::memcpy(rest, &x, 16);
    return ace_crc32_tables(ace_crc32_tables(0, rest, 16), p, count);
}

#else

bool ace_crc_can_fold() { return false; }

std::uint32_t ace_crc32_fold(std::uint32_t crc, const void* bytes, unsigned count)
{
    return ace_crc32_tables(crc, bytes, count);
}

#endif
