// The 4-byte code with the parity byte and the word-wise 24-bit code:
// known answers, and random sectors against a bit-serial reference.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "CodeTestUtil.h"
#include "PcbCodes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Per address bit n: P1(n) over the data bits whose address 8i + k has bit
// n set, P0(n) over those with it clear; pairs packed in `order`,
// complemented.
std::uint32_t ReferencePairs(const Bytes& d, const std::array<unsigned, 12>& order)
{
    std::array<unsigned, 12> p0{}, p1{};
    for (std::size_t i = 0; i < d.size(); ++i)
        for (unsigned k = 0; k < 8; ++k) {
            if (!((d[i] >> k) & 1u)) continue;
            const std::uint32_t a = static_cast<std::uint32_t>(8 * i + k);
            // Each set bit toggles one half of every pair: address 0 flips all twelve P0, address
            // 4095 all twelve P1.
            for (unsigned n = 0; n < 12; ++n) ((a >> n) & 1u ? p1 : p0)[n] ^= 1u;
        }
    std::uint32_t v = 0;
    for (unsigned j = 0; j < 12; ++j) {
        // P0 goes to the even bit and P1 to the odd one. All parities 0 give FF FF FF; a lone bit
        // at address 0 gives AA AA AA.
        v |= (p0[order[j]] ^ 1u) << (2 * j);
        v |= (p1[order[j]] ^ 1u) << (2 * j + 1);
    }
    return v;
}

unsigned Popcount(const Bytes& d)
{
    unsigned n = 0;
    for (std::uint8_t b : d)
        for (unsigned k = 0; k < 8; ++k) n += (b >> k) & 1u;
    return n;
}

Bytes Code4(const Bytes& d)
{
    Bytes c(4);
    codes::EccGen3WithParity(d.data(), c.data());
    return c;
}

Bytes Code24(const Bytes& d, unsigned wordBytes)
{
    Bytes c(3);
    codes::WordHamming24(d.data(), wordBytes, c.data());
    return c;
}

// Least significant byte first, so the pair of order[0] ends up in the lowest two bits of the
// first byte.
Bytes Bytes24(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

// Entry j names the address bit whose pair sits at bits 2j and 2j + 1 of the result. Address bits
// 0 to 2 are the bit within the byte, 3 to 11 the byte index; here the byte index comes first.
constexpr std::array<unsigned, 12> kEccGen3Order{3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2};
constexpr std::array<unsigned, 12> kOrder8{5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4};
constexpr std::array<unsigned, 12> kOrder16{6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5};

TEST(EccGen3WithParity, KnownAnswers)
{
    // Every address parity covers 2048 bits, an even count, so a sector of ones codes like a
    // sector of zeros. The fourth byte is F0 for an even number of set bits and A0 for an odd one.
    EXPECT_EQ(Code4(codetest::Filled(512, 0x00)), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Code4(codetest::Filled(512, 0xFF)), (Bytes{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Code4(codetest::OneBit(512, 0, 0)), (Bytes{0xAA, 0xAA, 0xAA, 0xA0}));
    // The complement of EccGen3's 55 55 55 / AA AA AA answers.
    EXPECT_EQ(Code4(codetest::OneBit(512, 511, 7)), (Bytes{0x55, 0x55, 0x55, 0xA0}));
}

TEST(EccGen3WithParity, RandomSectorsMatchTheReference)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = codetest::RandomBytes(seed, 512);
        Bytes want = Bytes24(ReferencePairs(d, kEccGen3Order));
        want.push_back(Popcount(d) % 2 ? 0xA0 : 0xF0);
        EXPECT_EQ(Code4(d), want) << "seed " << seed;
    }
}

TEST(WordHamming24, KnownAnswersOnBothWordSizes)
{
    for (unsigned w : {1u, 2u}) {
        EXPECT_EQ(Code24(codetest::Filled(512, 0x00), w), (Bytes{0xFF, 0xFF, 0xFF})) << w;
        EXPECT_EQ(Code24(codetest::Filled(512, 0xFF), w), (Bytes{0xFF, 0xFF, 0xFF})) << w;
        EXPECT_EQ(Code24(codetest::OneBit(512, 0, 0), w), (Bytes{0xAA, 0xAA, 0xAA})) << w;
        EXPECT_EQ(Code24(codetest::OneBit(512, 511, 7), w), (Bytes{0x55, 0x55, 0x55})) << w;
    }
    // Byte 1 bit 0 is address 8, so only the pair of address bit 3 differs from the answer for
    // address 0. It is entry 10 of kOrder8 (bits 20 and 21, AA becomes 9A) and entry 9 of kOrder16
    // (bits 18 and 19, AA becomes A6).
    EXPECT_EQ(Code24(codetest::OneBit(512, 1, 0), 1), (Bytes{0xAA, 0xAA, 0x9A}));
    EXPECT_EQ(Code24(codetest::OneBit(512, 1, 0), 2), (Bytes{0xAA, 0xAA, 0xA6}));
}

TEST(WordHamming24, RandomSectorsAndSingleBitsMatchTheReference)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const Bytes d = codetest::RandomBytes(100 + seed, 512);
        EXPECT_EQ(Code24(d, 1), Bytes24(ReferencePairs(d, kOrder8))) << "seed " << seed;
        EXPECT_EQ(Code24(d, 2), Bytes24(ReferencePairs(d, kOrder16))) << "seed " << seed;
    }
    // A single set bit yields the pair pattern of its own address, so a swapped pair shows
    // directly; 64 and 256 each set just one bit of the byte index.
    for (std::size_t byte : {0u, 3u, 64u, 255u, 256u, 510u})
        for (unsigned bit = 0; bit < 8; ++bit) {
            const Bytes d = codetest::OneBit(512, byte, bit);
            EXPECT_EQ(Code24(d, 1), Bytes24(ReferencePairs(d, kOrder8))) << byte << "." << bit;
            EXPECT_EQ(Code24(d, 2), Bytes24(ReferencePairs(d, kOrder16))) << byte << "." << bit;
        }
}

}  // namespace
