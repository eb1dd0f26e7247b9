// The word-wise GenM code and the 53-bit sector parity: known answers, and
// random sectors against bit-by-bit references written from their
// definitions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "Bch.h"
#include "CodeTestUtil.h"
#include "GenMCode.h"
#include "Parity53.h"
#include "Parity53Reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The code is always three bytes: 12 address bits with two parities each make 24 bits.
Bytes GenM(const Bytes& d, unsigned char width)
{
    Bytes c(3);
    ECC_GenM(c.data(), d.data(), width);
    return c;
}

// Walks every data bit with its address B = 32w + 8(3 - j) + k.
Bytes ReferenceGenM(const Bytes& d, unsigned char width)
{
    // p1[n] collects the set data bits whose address has bit n set, p0[n] those where it is clear.
    std::array<unsigned, 12> p0{}, p1{};
    for (std::size_t i = 0; i < 512; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            if (!((d[i] >> k) & 1u)) continue;
            const std::size_t w = i / 4, j = i % 4;
            // Byte 0 is the most significant byte of its word, so byte 0 bit 0 has address 24 and
            // byte 3 bit 0 has address 0.
            const std::uint32_t b = static_cast<std::uint32_t>(32 * w + 8 * (3 - j) + k);
            for (unsigned n = 0; n < 12; ++n) ((b >> n) & 1u ? p1 : p0)[n] ^= 1u;
        }
    std::array<unsigned, 12> order{};
    // Width 8 puts address bit 3 in the first pair and other widths put bit 4 there; the lowest
    // address bits wrap round to the last pairs.
    for (unsigned m = 0; m < 12; ++m) order[m] = (m + (width == 8 ? 3u : 4u)) % 12;
    std::uint32_t v = 0;
    for (unsigned m = 0; m < 12; ++m) {
        // Parities are stored inverted, so a sector with even parity everywhere gives FF FF FF.
        v |= (p0[order[m]] ^ 1u) << (2 * m);
        v |= (p1[order[m]] ^ 1u) << (2 * m + 1);
    }
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}

TEST(EccGenM, KnownAnswers)
{
    // Each address bit is set in 2048 of the 4096 addresses, so an all-ones sector has the same
    // even parities as an empty one.
    for (unsigned char w : {0, 8, 16}) {
        EXPECT_EQ(GenM(codetest::Filled(512, 0x00), w), (Bytes{0xFF, 0xFF, 0xFF})) << int(w);
        EXPECT_EQ(GenM(codetest::Filled(512, 0xFF), w), (Bytes{0xFF, 0xFF, 0xFF})) << int(w);
    }
    // Byte 3 bit 7 has address 7. Pairs for set address bits read 01 and the others 10; with width
    // 8, bits 0 to 2 fill the last three pairs, so the third byte is 01 01 01 10, or 0x56.
    EXPECT_EQ(GenM(codetest::OneBit(512, 3, 7), 8), (Bytes{0xAA, 0xAA, 0x56}));
    EXPECT_EQ(GenM(codetest::OneBit(512, 3, 7), 0), (Bytes{0xAA, 0xAA, 0x95}));
    EXPECT_EQ(GenM(codetest::OneBit(512, 0, 0), 8), (Bytes{0xA5, 0xAA, 0xAA}));
    EXPECT_EQ(GenM(codetest::OneBit(512, 0, 0), 0), (Bytes{0xA9, 0xAA, 0x6A}));
}

TEST(EccGenM, RandomSectorsAndSingleBitsMatchTheAddressWalk)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const Bytes d = codetest::RandomBytes(300 + seed, 512);
        for (unsigned char w : {0, 8}) EXPECT_EQ(GenM(d, w), ReferenceGenM(d, w)) << seed << " " << int(w);
    }
    // Bytes 0 to 3 cover each position within a word, 4 starts the next word, and 511 ends the
    // sector.
    for (std::size_t byte : {0u, 1u, 2u, 3u, 4u, 127u, 256u, 511u})
        for (unsigned bit = 0; bit < 8; ++bit) {
            const Bytes d = codetest::OneBit(512, byte, bit);
            for (unsigned char w : {0, 8}) EXPECT_EQ(GenM(d, w), ReferenceGenM(d, w)) << byte << "." << bit;
        }
}

Bytes P53(const Bytes& d)
{
    Bytes p(codes::kParity53Bytes);
    codes::Parity53(d.data(), d.size(), p.data());
    return p;
}

Bytes ReferenceParity53(const Bytes& d) { return codetest::ReferenceParity53(d.data(), d.size()); }

TEST(Parity53, GeneratorIsTheBchProductTimesXPlusOne)
{
    const auto bch = codes::BchGenerator(13, 0x201B, 4);
    ASSERT_TRUE(bch.has_value());
    // The BCH part has degree 13 * 4 = 52, and the factor x + 1 raises it to 53 and makes the
    // total number of set bits in data plus parity even.
    EXPECT_EQ(*bch * codes::Gf2Poly::FromBits(0x3), codes::Gf2Poly::FromBits(codes::kParity53Generator));
    const auto enc = codes::BchEncoder::FromGenerator(codes::Gf2Poly::FromBits(codes::kParity53Generator));
    ASSERT_TRUE(enc.has_value());
    EXPECT_EQ(enc->ParityBits(), 53u);
    EXPECT_EQ(enc->ParityBytes(), 7u);
}

TEST(Parity53, KnownAnswers)
{
    EXPECT_EQ(P53(codetest::Filled(512, 0x00)), (Bytes(7, 0x00)));
    EXPECT_EQ(P53(codetest::Filled(512, 0xFF)), (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
    // One data bit with 31 set parity bits gives 32, the even total that the x + 1 factor demands.
    EXPECT_EQ(P53(codetest::OneBit(512, 511, 0)), (Bytes{0xE7, 0xB2, 0x86, 0x27, 0xE4, 0x5F, 0xE8}));
}

TEST(Parity53, RandomSectorsMatchTheBitSerialRegister)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes d = codetest::RandomBytes(700 + seed, 512);
        const Bytes p = P53(d);
        EXPECT_EQ(p, ReferenceParity53(d)) << "seed " << seed;
        // 53 bits in seven bytes leave three spare bits, kept zero at the low end of the last
        // byte.
        EXPECT_EQ(p[6] & 0x07, 0) << "seed " << seed;
    }
    for (std::size_t byte : {0u, 1u, 255u, 510u, 511u})
        for (unsigned bit = 0; bit < 8; ++bit) {
            const Bytes d = codetest::OneBit(512, byte, bit);
            EXPECT_EQ(P53(d), ReferenceParity53(d)) << byte << "." << bit;
        }
}

TEST(BchEncoderFromGenerator, RefusesDegreesOutsideTheByteStep)
{
    // The top set bit gives the degree, so 0x87 is one short of the smallest accepted generator,
    // 0x107. The zero polynomial is refused as well.
    EXPECT_FALSE(codes::BchEncoder::FromGenerator(codes::Gf2Poly::FromBits(0x87)).has_value());  // degree 7
    EXPECT_FALSE(codes::BchEncoder::FromGenerator(codes::Gf2Poly()).has_value());
    EXPECT_TRUE(codes::BchEncoder::FromGenerator(codes::Gf2Poly::FromBits(0x107)).has_value());  // degree 8
}

}  // namespace
