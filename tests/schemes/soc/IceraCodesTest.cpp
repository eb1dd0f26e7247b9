// The Icera codes: the header checksum and the 2-byte chunk code against
// their definitions and worked examples; the 52-bit parity register
// against a bit-serial run of the register, against long division by the
// generator its feedback stands for, and that generator against the t = 4
// BCH generator the shared BCH code builds over GF(2^13).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Bch.h"
#include "BchReference.h"
#include "CodeTestUtil.h"
#include "IceraCodes.h"
#include "IceraReference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using codetest::RandomBytes;

// x^13 + x^10 + x^8 + x^7 + x^5 + x^3 + x^2 + x + 1
constexpr std::uint32_t kField = (1u << 13) | (1u << 10) | (1u << 8) | (1u << 7) | (1u << 5) | (1u << 3) | (1u << 2) |
                                 (1u << 1) | 1u;

std::uint32_t ReferenceChecksum(const Bytes& d) { return iceratest::ReferenceChecksum(d.data(), d.size()); }

TEST(IceraChecksum, WorkedExamplesAndTheOrFold)
{
    EXPECT_EQ(codes::CalculateChecksumI4(Bytes(56, 0).data(), 56), 0xFFFFFFFFu);
    // One group 23 01 45 FF: 0x012345; folded by OR 0x2345 (an add would
    // give 0x2346); byte 3 takes no part.
    Bytes d(56, 0);
    d[0] = 0x23;
    d[1] = 0x01;
    d[2] = 0x45;
    d[3] = 0xFF;
    EXPECT_EQ(codes::CalculateChecksumI4(d.data(), 56), 0xFFFFDCBAu);
    // Fourteen groups FF FF FF: 14 x 0xFFFFFF = 0xDFFFFF2, folded
    // 0xFFF2 | 0x0DFF = 0xFFFF (an add would carry on to 0x0DF2).
    EXPECT_EQ(codes::CalculateChecksumI4(Bytes(56, 0xFF).data(), 56), 0xFFFF0000u);
    // Two groups 00 80 00 .. : 2 x 0x800000 = 0x1000000, folded 0x0100.
    Bytes two(56, 0);
    two[1] = two[5] = 0x80;
    EXPECT_EQ(codes::CalculateChecksumI4(two.data(), 56), 0xFFFFFEFFu);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes r = RandomBytes(seed, 56);
        EXPECT_EQ(codes::CalculateChecksumI4(r.data(), 56), ReferenceChecksum(r)) << seed;
        EXPECT_EQ(codes::CalculateChecksumI4(r.data(), 56) >> 16, 0xFFFFu);
    }
}

std::uint16_t ReferenceChunkCode(const Bytes& d) { return iceratest::ReferenceChunkCode(d.data(), d.size()); }

TEST(IceraChunkCode, AbcThenZerosAndSingleBytes)
{
    EXPECT_EQ(codes::mphalnand_ECCCalculate(codetest::Abc(528).data(), 528), 0x001C);
    EXPECT_EQ(codes::mphalnand_ECCCalculate(Bytes(528, 0).data(), 528), 0);
    // A lone 0x01 at byte i: X = 1 sets bits 0, 2 and 3; the index is B.
    for (std::size_t i : {0u, 1u, 255u, 256u, 527u}) {
        const Bytes d = codetest::OneBit(528, i, 0);
        EXPECT_EQ(codes::mphalnand_ECCCalculate(d.data(), 528), 0xD | (i << 4)) << i;
    }
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes r = RandomBytes(seed, 528);
        const std::uint16_t c = codes::mphalnand_ECCCalculate(r.data(), 528);
        EXPECT_EQ(c, ReferenceChunkCode(r)) << seed;
        EXPECT_EQ(c >> 14, 0) << seed;
    }
}

std::uint64_t SerialRegister(const Bytes& d) { return iceratest::SerialRegister(d.data(), d.size()); }

std::uint64_t Parity(const Bytes& d)
{
    std::uint32_t p[2] = {0xDEADBEEF, 0xDEADBEEF};
    codes::CalculateParity(d.data(), d.size(), p);
    EXPECT_EQ(p[1] >> 20, 0u) << "bits above 51";
    return p[0] | (std::uint64_t{p[1]} << 32);
}

// The generator read off the feedback: bit 51 - i is the coefficient of x^i.
codetest::bchref::Bits FeedbackGenerator()
{
    codetest::bchref::Bits g(53, 0);
    g[52] = 1;
    for (int i = 0; i < 52; ++i) g[static_cast<std::size_t>(i)] = (0x974798D860000ull >> (51 - i)) & 1u;
    return g;
}

TEST(IceraParity, FeedbackIsTheBch4GeneratorOverTheField)
{
    const auto built = codes::BchGenerator(13, kField, 4);
    ASSERT_TRUE(built.has_value());
    ASSERT_EQ(built->Degree(), 52);
    const codetest::bchref::Bits g = FeedbackGenerator();
    for (unsigned i = 0; i <= 52; ++i) EXPECT_EQ(built->Coefficient(i), g[i] != 0) << "x^" << i;
}

TEST(IceraParity, RegisterIsTheReflectedRemainderOfTheDivision)
{
    const codetest::bchref::Bits g = FeedbackGenerator();
    std::vector<Bytes> chunks = {codetest::Abc(528), codetest::Abc(520), Bytes(528, 0xFF), codetest::OneBit(528, 0, 0),
                                 codetest::OneBit(520, 519, 7)};
    for (std::uint32_t seed = 1; seed <= 8; ++seed) chunks.push_back(RandomBytes(seed, seed % 2 ? 528 : 520));
    for (const Bytes& c : chunks) {
        const auto rem = codetest::bchref::Parity(codetest::bchref::LsbFirstBits(c), g);
        std::uint64_t want = 0;
        for (int i = 0; i < 52; ++i)
            if (rem[static_cast<std::size_t>(51 - i)]) want |= 1ull << i;
        EXPECT_EQ(SerialRegister(c), want);
        EXPECT_EQ(Parity(c), want);
    }
}

TEST(IceraParity, ZeroChunkAndLinearity)
{
    EXPECT_EQ(Parity(Bytes(528, 0)), 0u);
    EXPECT_EQ(Parity(Bytes(520, 0)), 0u);
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        const Bytes a = RandomBytes(seed, 528), b = RandomBytes(seed + 100, 528);
        Bytes x(528);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = a[i] ^ b[i];
        EXPECT_EQ(Parity(x), Parity(a) ^ Parity(b)) << seed;
    }
    // A single bit anywhere changes the parity.
    for (std::size_t byte : {0u, 100u, 519u})
        for (unsigned bit : {0u, 7u}) EXPECT_NE(Parity(codetest::OneBit(520, byte, bit)), 0u);
}

}  // namespace
