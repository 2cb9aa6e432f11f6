/*
 * Computes CRC-32C with two interchangeable engines: a slicing-by-eight table built at compile
 * time, and the SSE4.2 crc32 instruction on x86. crc32c uses the instruction when the processor
 * reports SSE4.2, which is checked once and cached, and the table otherwise; crc32cPortable always
 * uses the table. Both engines work on the inverted register, so the public functions invert crc
 * on entry and the result on exit, and a caller continues a checksum by passing back the last
 * return value. Input is read through memcpy, so data needs no alignment.
 */
#include "crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define ZELU_CRC32C_X86 1
#endif

namespace zelu::store
{

namespace
{

constexpr std::uint32_t kPoly = 0x82F63B78u; // reflected Castagnoli polynomial

// Eight tables of 256 entries: the table path takes eight bytes per step.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// t[0][i] is byte i pushed through eight bit-steps of the polynomial. t[n][i] is t[n-1][i]
// advanced by one more zero byte, so t[n] gives the effect of a byte that has n bytes after it in
// an eight-byte block.
constexpr Tables makeTables()
{
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (c >> 1) ^ kPoly : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t n = 1; n < 8; ++n)
        for (std::uint32_t i = 0; i < 256; ++i)
            t[n][i] = (t[n - 1][i] >> 8) ^ t[0][t[n - 1][i] & 0xFFu];
    return t;
}

// Being constexpr, the tables are fixed in the binary, with no start-up work and no
// initialisation-order question.
constexpr Tables kTables = makeTables();

std::uint32_t crcTable(std::uint32_t crc, const unsigned char *p, std::size_t n)
{
    while (n >= 8) {
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        // The register's four bytes line up with the next four input bytes only in little-endian
        // order, so it is folded into lo before the lookups.
        lo ^= crc; // records are little-endian, as is every processor this runs on
        crc = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^ kTables[5][(lo >> 16) & 0xFFu] ^
              kTables[4][lo >> 24] ^ kTables[3][hi & 0xFFu] ^ kTables[2][(hi >> 8) & 0xFFu] ^
              kTables[1][(hi >> 16) & 0xFFu] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    // The 0 to 7 bytes left over go one at a time through t[0].
    while (n--)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p++) & 0xFFu];
    return crc;
}

#ifdef ZELU_CRC32C_X86
// The target attribute allows SSE4.2 intrinsics in this function alone, without building the whole
// file for SSE4.2, so it may only run once hasSse42 has reported true.
__attribute__((target("sse4.2"))) std::uint32_t crcHardware(std::uint32_t crc, const unsigned char *p,
                                                            std::size_t n)
{
#if defined(__x86_64__)
    // On 64-bit, eight bytes go per instruction; its result fits in the low 32 bits, so the cast
    // loses nothing. On 32-bit x86 this block is left out and the four-byte loop does the work.
    std::uint64_t c = crc;
    while (n >= 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, 8);
        c = _mm_crc32_u64(c, v);
        p += 8;
        n -= 8;
    }
    crc = static_cast<std::uint32_t>(c);
#endif
    while (n >= 4) {
        std::uint32_t v = 0;
        std::memcpy(&v, p, 4);
        crc = _mm_crc32_u32(crc, v);
        p += 4;
        n -= 4;
    }
    while (n--)
        crc = _mm_crc32_u8(crc, *p++);
    return crc;
}

bool hasSse42()
{
    // The processor is probed before the feature is asked for.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.2");
}
#endif

} // namespace

bool crc32cInHardware()
{
#ifdef ZELU_CRC32C_X86
    static const bool hardware = hasSse42();
    return hardware;
#else
    return false;
#endif
}

std::uint32_t crc32cPortable(std::uint32_t crc, const void *data, std::size_t size)
{
    return ~crcTable(~crc, static_cast<const unsigned char *>(data), size);
}

std::uint32_t crc32c(std::uint32_t crc, const void *data, std::size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    crc = ~crc;
#ifdef ZELU_CRC32C_X86
    if (crc32cInHardware())
        return ~crcHardware(crc, p, size);
#endif
    return ~crcTable(crc, p, size);
}

} // namespace zelu::store
