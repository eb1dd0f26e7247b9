// Bit-serial references of the FlashFX sector codes, written from their
// definitions: the column-parity table and nibble merge of the Datalight
// code, the per-byte parity loop of the controller code.
#pragma once
#include <cstdint>
#include <vector>

namespace flashfxref {

inline unsigned Bit(unsigned v, unsigned n) { return (v >> n) & 1u; }

// The column-parity table entry of one byte, bit by bit.
inline unsigned CpEntry(unsigned x)
{
    unsigned d[8];
    for (unsigned i = 0; i < 8; ++i) d[i] = Bit(x, i);
    unsigned t = 0;
    t |= (d[0] ^ d[2] ^ d[4] ^ d[6]) << 0;
    t |= (d[1] ^ d[3] ^ d[5] ^ d[7]) << 1;
    t |= (d[0] ^ d[1] ^ d[4] ^ d[5]) << 2;
    t |= (d[2] ^ d[3] ^ d[6] ^ d[7]) << 3;
    t |= (d[0] ^ d[1] ^ d[2] ^ d[3]) << 4;
    t |= (d[4] ^ d[5] ^ d[6] ^ d[7]) << 5;
    t |= (d[0] ^ d[1] ^ d[2] ^ d[3] ^ d[4] ^ d[5] ^ d[6] ^ d[7]) << 6;
    return t;
}

inline std::uint32_t DclReference(const std::vector<std::uint8_t>& data)
{
    unsigned c = 0xFF;
    std::uint32_t p = 0xFFFFFFFF, q = 0xFFFFFFFF;
    for (std::uint32_t i = 0; i < data.size(); ++i) {
        const unsigned t = CpEntry(data[i]);
        c ^= t;
        if (Bit(t, 6)) {
            p ^= i;
            q ^= ~i;
        }
    }
    std::uint32_t r = c & 0x3F;
    for (unsigned m = 0; m <= 12; ++m) r |= Bit(q, m) << (6 + 2 * m) | Bit(p, m) << (7 + 2 * m);
    return r;
}

inline std::uint32_t SwEccReference(const std::vector<std::uint8_t>& data)
{
    std::uint32_t r = 0;
    for (std::uint32_t i = 0; i < data.size(); ++i) {
        unsigned a[8];
        for (unsigned k = 0; k < 8; ++k) a[k] = Bit(data[i], k);
        const unsigned p = a[0] ^ a[1] ^ a[2] ^ a[3] ^ a[4] ^ a[5] ^ a[6] ^ a[7];
        r ^= (a[1] ^ a[3] ^ a[5] ^ a[7]) << 0;
        r ^= (a[2] ^ a[3] ^ a[6] ^ a[7]) << 1;
        r ^= (a[4] ^ a[5] ^ a[6] ^ a[7]) << 2;
        r ^= (a[0] ^ a[2] ^ a[4] ^ a[6]) << 12;
        r ^= (a[0] ^ a[1] ^ a[4] ^ a[5]) << 13;
        r ^= (a[0] ^ a[1] ^ a[2] ^ a[3]) << 14;
        for (unsigned k = 0; k <= 8; ++k) r ^= (Bit(i, k) ? p << (3 + k) : p << (15 + k));
    }
    return r;
}

}  // namespace flashfxref
