// The i.MX51 NFC BCH-8 chunk code: an independent long division in
// the controller's message order, the known answers, the codeword the
// chunk and its parity form together, and the shared encoder's generator
// against the generator as its coefficients are written out.
#include <gtest/gtest.h>

#include "Bch.h"
#include "BchCodes.h"
#include "CodeTestUtil.h"
#include "ImxBootTestUtil.h"
#include "ImxNfcBch.h"

namespace {

using imxboot::Bytes;
using imxboot::Mx51Generator;
using imxboot::Mx51Message;
using imxboot::Mx51Parity;

Bytes Code(const Bytes& chunk)
{
    Bytes p(14, 0xA5);
    ECC_Skip_MX51_14BYTE(chunk.data(), p.data());
    return p;
}

TEST(Mx51ChunkCode, KnownAnswers)
{
    EXPECT_EQ(codetest::Hex(Code(codetest::Abc(524))), "21 DC 4C C2 2D 76 E5 F1 0B F7 D7 CF FF E2");
    EXPECT_EQ(codetest::Hex(Mx51Parity(codetest::Abc(524).data())), "21 DC 4C C2 2D 76 E5 F1 0B F7 D7 CF FF E2");
    EXPECT_EQ(Code(Bytes(524, 0xFF)), Bytes(14, 0xFF));
}

TEST(Mx51ChunkCode, LongDivisionOnRandomAndSingleBitChunks)
{
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const Bytes chunk = codetest::RandomBytes(seed, 524);
        EXPECT_EQ(Code(chunk), Mx51Parity(chunk.data())) << "seed " << seed;
    }
    // A single bit at each end and in the middle names its own position,
    // byte pair order and bit order included.
    for (std::size_t byte : {0u, 1u, 261u, 522u, 523u})
        for (unsigned bit : {0u, 7u}) {
            Bytes chunk(524, 0xFF);
            chunk[byte] = static_cast<std::uint8_t>(chunk[byte] ^ (1u << bit));
            const Bytes p = Code(chunk);
            EXPECT_EQ(p, Mx51Parity(chunk.data())) << "byte " << byte << " bit " << bit;
            EXPECT_EQ(p[12], 0xFF);
        }
}

TEST(Mx51ChunkCode, ChunkAndParityReadBackAreACodewordAndEightZeroBits)
{
    const Bytes chunk = codetest::RandomBytes(77, 524);
    Bytes whole = chunk;
    const Bytes p = Code(chunk);
    whole.insert(whole.end(), p.begin(), p.end());
    // The 538 bytes read as the controller does: pairs swapped, bit 7
    // first, complemented.
    codetest::bchref::Bits bits;
    for (std::size_t i = 0; i < whole.size(); i += 2)
        for (std::size_t byte : {i + 1, i})
            for (int k = 7; k >= 0; --k) bits.push_back(((whole[byte] >> k) & 1) ^ 1);
    for (std::size_t k = bits.size() - 8; k < bits.size(); ++k) EXPECT_EQ(bits[k], 0) << "pad bit " << k;
    bits.resize(bits.size() - 8);
    for (int v : codetest::bchref::Mod(bits, Mx51Generator())) ASSERT_EQ(v, 0);
    EXPECT_EQ(Mx51Message(chunk.data()).size(), 4192u);
}

TEST(Mx51ChunkCode, SharedGeneratorIsTheWrittenOne)
{
    const codes::Gf2Poly& g = codes::Bch13T8Encoder().GeneratorPolynomial();
    const auto& want = Mx51Generator();
    ASSERT_EQ(g.Degree(), 104);
    for (unsigned i = 0; i < want.size(); ++i) EXPECT_EQ(g.Coefficient(i), want[i] != 0) << "x^" << i;
    // And the same generator as the hex constant.
    EXPECT_EQ(codetest::bchref::FromHex(codetest::bchref::kG13T8), want);
}

TEST(Mx51ChunkCode, PackerRefusesOddLengthsAndShortParity)
{
    const codes::BchEncoder& enc = codes::Bch13T8Encoder();
    Bytes data(524, 0), parity(14, 0x5A);
    EXPECT_FALSE(codes::PairSwappedComplementedParity(enc, {data.data(), 523}, parity));
    EXPECT_FALSE(codes::PairSwappedComplementedParity(enc, data, {parity.data(), 13}));
    EXPECT_FALSE(codes::PairSwappedComplementedParity(enc, data, {parity.data(), 12}));
    EXPECT_EQ(parity, Bytes(14, 0x5A));
    EXPECT_TRUE(codes::PairSwappedComplementedParity(enc, data, parity));
}

}  // namespace
