// The FlashFX sector codes against bit-serial references written from
// their definitions (the column-parity table and nibble merge of the
// Datalight code, the per-byte parity loop of the controller code), on
// the known answers and on random data of several lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "FlashFxCodes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

unsigned Bit(unsigned v, unsigned n) { return (v >> n) & 1u; }

// The column-parity table entry of one byte, bit by bit.
unsigned CpEntry(unsigned x)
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

std::uint32_t DclReference(const Bytes& data)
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

std::uint32_t SwEccReference(const Bytes& data)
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

struct Known {
    const char* name;
    Bytes data;
    std::uint32_t dcl;
    std::uint32_t sw;
};

std::vector<Known> KnownAnswers()
{
    Bytes one(512, 0x00);
    one[0] = 0x01;
    return {
        {"zeros", Bytes(512, 0x00), 0xFFFFFFFF, 0x000000},
        {"ones", Bytes(512, 0xFF), 0xFFFFFFFF, 0x000000},
        {"first_bit", one, 0xAAAAAAAA, 0xFFF000},
        {"abc", Bytes{'a', 'b', 'c'}, 0xFFFFFF30, 0x00B00B},
    };
}

TEST(FlashFxCodes, KnownAnswers)
{
    for (const Known& k : KnownAnswers()) {
        EXPECT_EQ(DclReference(k.data), k.dcl) << k.name;
        EXPECT_EQ(codes::DclEccGenerate(k.data.data(), static_cast<unsigned>(k.data.size())), k.dcl) << k.name;
        EXPECT_EQ(SwEccReference(k.data), k.sw) << k.name;
        EXPECT_EQ(codes::NANDCalcSwEcc(k.data.data(), k.data.size()), k.sw) << k.name;
    }
}

TEST(FlashFxCodes, MatchBitSerialReferencesOnRandomData)
{
    std::mt19937 rng(7);
    for (std::size_t length : {1u, 3u, 256u, 512u, 513u, 2048u, 8192u, 9000u}) {
        for (int round = 0; round < 4; ++round) {
            Bytes data(length);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            EXPECT_EQ(codes::DclEccGenerate(data.data(), static_cast<unsigned>(length)), DclReference(data))
                << length;
            EXPECT_EQ(codes::NANDCalcSwEcc(data.data(), length), SwEccReference(data)) << length;
        }
    }
}

// A single flipped bit moves the code by its address pattern: the
// property a reader corrects with.
TEST(FlashFxCodes, OneBitChangesTheCodeByItsAddress)
{
    Bytes data(512, 0x5A);
    const std::uint32_t dcl = codes::DclEccGenerate(data.data(), 512);
    const std::uint32_t sw = codes::NANDCalcSwEcc(data.data(), 512);
    data[300] ^= 0x10;
    EXPECT_EQ(codes::DclEccGenerate(data.data(), 512), DclReference(data));
    EXPECT_NE(codes::DclEccGenerate(data.data(), 512), dcl);
    // 12 pairs for a 512-byte sector: exactly one bit of each flips.
    EXPECT_EQ(__builtin_popcount((codes::DclEccGenerate(data.data(), 512) ^ dcl) & 0xFFFFFF), 12);
    EXPECT_EQ(__builtin_popcount(codes::NANDCalcSwEcc(data.data(), 512) ^ sw), 12);
}

}  // namespace
