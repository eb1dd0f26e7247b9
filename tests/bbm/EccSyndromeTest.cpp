// The 3-byte sector codes locate a single flipped data bit: the XOR of the
// codes before and after the flip (the syndrome) has one bit set in every
// parity pair, the upper one exactly where the flipped bit's address has a
// 1. The address is decoded here from each code's own definition and must
// name the bit that was flipped, for every bit of a sector.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "Hamming.h"

namespace {

using Sector = std::vector<unsigned char>;

// Pair m of both codes belongs to address bit kPairBit[m].
constexpr unsigned kPairBit[12] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2};

std::uint32_t Code(const std::array<unsigned char, 3>& c)
{
    return std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16;
}

std::uint32_t EccGen3Of(const Sector& s, bool complement)
{
    EccGen3(s.data(), complement);
    return Code({ecc_gen[0], ecc_gen[1], ecc_gen[2]});
}

std::uint32_t MakeEcc512Of(Sector s)
{
    make_ecc_512(s.data());
    return Code({ecc_gen[0], ecc_gen[1], ecc_gen[2]});
}

// The 12-bit address a single-bit syndrome names, or -1 when some pair does
// not show exactly one changed bit (no single-bit error).
int Locate(std::uint32_t syndrome)
{
    int address = 0;
    for (unsigned m = 0; m < 12; ++m) {
        const unsigned pair = (syndrome >> (2 * m)) & 3u;
        if (pair != 1 && pair != 2) return -1;
        if (pair == 2) address |= 1 << kPairBit[m];
    }
    return address;
}

Sector RandomSector(std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Sector s(512);
    for (auto& b : s) b = static_cast<unsigned char>(rng());
    return s;
}

TEST(EccSyndrome, EccGen3NamesTheFlippedByteAndBit)
{
    const Sector base = RandomSector(3105);
    for (bool complement : {false, true}) {
        const std::uint32_t before = EccGen3Of(base, complement);
        for (unsigned byte = 0; byte < 512; ++byte) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                Sector s = base;
                s[byte] ^= static_cast<unsigned char>(1u << bit);
                // Address: line (byte index) in bits 3-11, column (bit) in bits 0-2.
                const int at = Locate(before ^ EccGen3Of(s, complement));
                ASSERT_EQ(at, static_cast<int>(byte << 3 | bit)) << "byte " << byte << " bit " << bit;
            }
        }
    }
}

TEST(EccSyndrome, MakeEcc512NamesTheFlippedBitOfItsBigEndianWord)
{
    const Sector base = RandomSector(512);
    const std::uint32_t before = MakeEcc512Of(base);
    for (unsigned byte = 0; byte < 512; ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            Sector s = base;
            s[byte] ^= static_cast<unsigned char>(1u << bit);
            const int at = Locate(before ^ MakeEcc512Of(s));
            ASSERT_GE(at, 0) << "byte " << byte << " bit " << bit;
            // Address = 32 w + c: bit c of big-endian word w, whose byte j
            // (0 = most significant) carries bits 8 (3 - j) to 8 (3 - j) + 7.
            const unsigned w = static_cast<unsigned>(at) >> 5;
            const unsigned c = static_cast<unsigned>(at) & 31;
            const unsigned j = 3 - c / 8;
            ASSERT_EQ(4 * w + j, byte) << "bit " << bit;
            ASSERT_EQ(c % 8, bit) << "byte " << byte;
        }
    }
}

TEST(EccSyndrome, TwoFlippedBitsAreNotTakenForOne)
{
    const Sector base = RandomSector(7);
    Sector s = base;
    s[10] ^= 0x01;
    s[300] ^= 0x80;
    EXPECT_EQ(Locate(EccGen3Of(base, false) ^ EccGen3Of(s, false)), -1);
    EXPECT_EQ(Locate(MakeEcc512Of(base) ^ MakeEcc512Of(s)), -1);
}

}  // namespace
