// The i.MX51 4-bit BCH code: its generator, the worked answers, long
// division by the generator constant over random and single-bit chunks,
// and the codeword a chunk and its parity form; the cell lookup of the
// table.
#include <gtest/gtest.h>

#include <random>

#include "BBMgr_Skip_iMX51_2Kpage.h"
#include "Bch.h"
#include "BchCodes.h"
#include "Imx2kTestUtil.h"
#include "ImxNfcBch.h"

namespace {

using namespace imx2ktest;
using namespace codetest::bchref;

Bytes Ecc(const Bytes& data)
{
    Bytes p(8, 0x5A);
    ECC_Skip_iMX51_8BYTE(data.data(), p.data());
    return p;
}

TEST(Imx51Bch4, GeneratorIsTheConstantAndTheFieldsProduct)
{
    const Bits g = FromHex(kGeneratorHex);
    const std::string text = kGeneratorText;
    ASSERT_EQ(g.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(g[i], text[i] - '0') << "x^" << i;
    EXPECT_EQ(imx51bch4::Encoder().ParityBits(), 52u);
    EXPECT_TRUE(imx51bch4::Encoder().GeneratorPolynomial() == codes::Gf2Poly::FromBits(imx51bch4::kGenerator));
    // alpha .. alpha^8 over x^13 + x^4 + x^3 + x + 1.
    EXPECT_TRUE(*codes::BchGenerator(13, 0x201B, 4) == codes::Gf2Poly::FromBits(imx51bch4::kGenerator));
}

TEST(Imx51Bch4, WorkedAnswers)
{
    Bytes abc(520, 0x00);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    EXPECT_EQ(Ecc(abc), (Bytes{0xF7, 0x4B, 0xC0, 0x8C, 0x33, 0x33, 0xFF, 0xAF}));
    EXPECT_EQ(Ecc(Bytes(520, 0xFF)), Bytes(8, 0xFF));
    EXPECT_EQ(Parity8(abc.data()), Ecc(abc));
}

TEST(Imx51Bch4, MatchesLongDivisionOnRandomAndSingleBitChunks)
{
    std::mt19937 rng(52);
    for (int round = 0; round < 6; ++round) {
        Bytes d(520);
        for (auto& v : d) v = static_cast<std::uint8_t>(rng());
        const Bytes p = Ecc(d);
        EXPECT_EQ(p, Parity8(d.data())) << round;
        EXPECT_EQ(p[6], 0xFF) << round;
        EXPECT_EQ(p[7] & 0x0F, 0x0F) << round;
    }
    // A single cleared bit in erased data at the ends and the middle of
    // each pair: catches a wrong swap or bit order.
    for (std::size_t byte : {0u, 1u, 258u, 259u, 518u, 519u})
        for (int bit : {0, 7}) {
            Bytes d(520, 0xFF);
            d[byte] = static_cast<std::uint8_t>(d[byte] & ~(1u << bit));
            EXPECT_EQ(Ecc(d), Parity8(d.data())) << byte << "." << bit;
        }
}

TEST(Imx51Bch4, ChunkAndParityReadAsTheControllerDoesAreACodeword)
{
    std::mt19937 rng(4);
    Bytes d(520);
    for (auto& v : d) v = static_cast<std::uint8_t>(rng());
    Bytes chunk = d;
    const Bytes p = Ecc(d);
    chunk.insert(chunk.end(), p.begin(), p.end());
    Bits read;
    for (std::size_t i = 0; i < chunk.size(); i += 2)
        for (std::size_t byte : {i + 1, i})
            for (int k = 7; k >= 0; --k) read.push_back(((chunk[byte] >> k) & 1) ^ 1);
    // A codeword followed by twelve zero bits.
    for (std::size_t i = read.size() - 12; i < read.size(); ++i) EXPECT_EQ(read[i], 0) << i;
    read.resize(read.size() - 12);
    for (int v : Mod(read, FromHex(kGeneratorHex))) EXPECT_EQ(v, 0);
}

bool Pack(const codes::BchEncoder& enc, const std::uint8_t* data, std::size_t dataBytes, std::uint8_t* parity,
          std::size_t parityBytes)
{
    return codes::PairSwappedComplementedParity(enc, std::span<const std::uint8_t>(data, dataBytes),
                                                std::span<std::uint8_t>(parity, parityBytes));
}

TEST(Imx51Bch4, AdapterRefusesSizesOutsideItsShape)
{
    Bytes d(520, 0);
    Bytes p(8, 0x5A);
    EXPECT_FALSE(Pack(imx51bch4::Encoder(), d.data(), 519, p.data(), 8));
    EXPECT_FALSE(Pack(imx51bch4::Encoder(), d.data(), 520, p.data(), 6));
    EXPECT_FALSE(Pack(imx51bch4::Encoder(), d.data(), 520, p.data(), 7));
    EXPECT_EQ(p, Bytes(8, 0x5A));
    // A longer parity field is padded with 0xFF.
    Bytes wide(10, 0);
    ASSERT_TRUE(Pack(imx51bch4::Encoder(), d.data(), 520, wide.data(), 10));
    EXPECT_EQ(Bytes(wide.begin(), wide.begin() + 8), Ecc(d));
    EXPECT_EQ(wide[8], 0xFF);
    EXPECT_EQ(wide[9], 0xFF);
}

TEST(Imx51Bch4, AdapterOverTheEightBitEncoderGivesItsWorkedAnswer)
{
    // The i.MX51 8-bit code packs its 104 parity bits the same way into 14
    // bytes over 524 data bytes.
    Bytes abc(524, 0x00);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    Bytes p(14, 0);
    ASSERT_TRUE(codes::PairSwappedComplementedParity(codes::Bch13T8Encoder(), std::span<const std::uint8_t>(abc.data(), abc.size()), std::span<std::uint8_t>(p.data(), p.size())));
    EXPECT_EQ(p, (Bytes{0x21, 0xDC, 0x4C, 0xC2, 0x2D, 0x76, 0xE5, 0xF1, 0x0B, 0xF7, 0xD7, 0xCF, 0xFF, 0xE2}));
}

TEST(Imx2kCells, ParseBlockNumNamesTheByteAndTheMaskOfEachCell)
{
    struct Case {
        unsigned long block, byte, mask;
    };
    for (const Case& c : {Case{0, 0, 0xFC}, Case{5, 1, 0xF3}, Case{6, 1, 0xCF}, Case{7, 1, 0x3F}, Case{2047, 511, 0x3F}}) {
        unsigned long byte = 0;
        unsigned long mask = 0;
        BBMgr_Skip_iMX51_2Kpage::ParseBlockNum(c.block, byte, mask);
        EXPECT_EQ(byte, c.byte) << c.block;
        EXPECT_EQ(mask, c.mask) << c.block;
    }
}

}  // namespace
