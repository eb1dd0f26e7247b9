// The Graylind system block's sector code against long division with this
// test's own field arithmetic: the generator as listed, the byte order,
// the byte-to-symbol mapping and the packing of the check bits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "CodeTestUtil.h"
#include "GraylindRs.h"
#include "ReedSolomon.h"
#include "GraylindTestUtil.h"
#include "RsReference.h"

namespace {

using codetest::rsref::kF10;
using codetest::rsref::Poly;
using graylindtest::Bytes;
using graylindtest::ListedGenerator;
using graylindtest::ReferenceChecks;

Bytes Encode(const Bytes& in)
{
    Bytes out(528, 0xA5);
    shm_gen_ecc520(in.data(), out.data());
    return out;
}

TEST(GraylindRs, GeneratorIsTheListedOne)
{
    const auto& enc = codes::Rs10Roots0To5Encoder();
    const Poly listed = ListedGenerator();
    // The listed powers are the product of (x + alpha^i), i = 0 ... 5.
    EXPECT_EQ(codetest::rsref::ProductOfRoots(kF10, 6, 0), listed);
    ASSERT_EQ(enc.Generator().size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(enc.Generator()[i], listed[i]) << "x^" << i;
}

TEST(GraylindRs, ZeroSectorGivesZeroChecks)
{
    const Bytes out = Encode(Bytes(520, 0));
    EXPECT_EQ(out, Bytes(528, 0));
}

TEST(GraylindRs, SymbolOfAByteIsItsBitsReversedAboveTwoZeroBits)
{
    EXPECT_EQ(codes::ReversedByteSymbol(0x01), 0x200);
    EXPECT_EQ(codes::ReversedByteSymbol(0x80), 0x004);
    EXPECT_EQ(codes::ReversedByteSymbol(0xFF), 0x3FC);
    EXPECT_EQ(codes::ReversedByteSymbol(0x0F), 0x3C0);
}

TEST(GraylindRs, RandomAndErasedSectorsAgreeWithLongDivision)
{
    std::vector<Bytes> inputs = {Bytes(520, 0xFF)};
    for (std::uint32_t seed = 1; seed <= 12; ++seed) inputs.push_back(codetest::RandomBytes(seed * 117, 520));
    for (const Bytes& in : inputs) {
        const Bytes out = Encode(in);
        for (std::size_t i = 0; i < 520; ++i) ASSERT_EQ(out[i], in[(i / 4) * 4 + 3 - i % 4]) << "data byte " << i;
        EXPECT_EQ(Bytes(out.begin() + 520, out.end()), ReferenceChecks(in));
    }
}

TEST(GraylindRs, EveryBitOfSomeBytesMovesTheChecksAsDivisionSays)
{
    // Single set bits at the ends and in between: each byte's place in
    // the reversed order and each bit's place in its symbol.
    for (std::size_t byte : {0u, 1u, 2u, 3u, 4u, 259u, 516u, 519u})
        for (unsigned bit = 0; bit < 8; ++bit) {
            const Bytes in = codetest::OneBit(520, byte, bit);
            const Bytes out = Encode(in);
            EXPECT_EQ(Bytes(out.begin() + 520, out.end()), ReferenceChecks(in)) << byte << " bit " << bit;
            EXPECT_NE(Bytes(out.begin() + 520, out.end()), Bytes(8, 0));
            // The first four bits of the check bytes are always 0.
            EXPECT_EQ(out[520] & 0xF0, 0);
        }
}

TEST(GraylindRs, OnlyTheFirst520BytesCount)
{
    Bytes in = codetest::RandomBytes(9, 528);
    const Bytes a = Encode(in);
    for (std::size_t i = 520; i < 528; ++i) in[i] ^= 0xFF;
    EXPECT_EQ(Encode(in), a);
}

}  // namespace
