// The 11-bit chunk line parities: worked values, every single set bit and
// random chunks against the bit-serial reference.
#include <gtest/gtest.h>

#include "ChunkParity.h"
#include "ChunkParityReference.h"
#include "CodeTestUtil.h"

namespace {

using codes::ChunkLineParity11;

TEST(ChunkParity, WorkedValues)
{
    // Every address bit is set in 1024 of the 2048 addresses: all parities
    // even for a full chunk, as for an empty one.
    for (std::uint8_t fill : {0x00, 0xFF}) {
        const auto d = codetest::Filled(256, fill);
        const auto p = ChunkLineParity11(d.data());
        EXPECT_EQ(p.odd, 0u);
        EXPECT_EQ(p.even, 0u);
    }
    // One set bit: the odd value is its address, the even value the rest.
    const auto first = codetest::OneBit(256, 0, 0);
    EXPECT_EQ(ChunkLineParity11(first.data()).odd, 0x000u);
    EXPECT_EQ(ChunkLineParity11(first.data()).even, 0x7FFu);
    const auto last = codetest::OneBit(256, 255, 7);
    EXPECT_EQ(ChunkLineParity11(last.data()).odd, 0x7FFu);
    EXPECT_EQ(ChunkLineParity11(last.data()).even, 0x000u);
}

TEST(ChunkParity, EverySingleBitAndRandomChunksMatchTheReference)
{
    for (std::size_t byte = 0; byte < 256; ++byte)
        for (unsigned bit = 0; bit < 8; ++bit) {
            const auto d = codetest::OneBit(256, byte, bit);
            const auto p = ChunkLineParity11(d.data());
            const auto r = chunkref::RefChunkParity(d.data());
            ASSERT_EQ(p.odd, r.odd) << byte << "." << bit;
            ASSERT_EQ(p.even, r.even) << byte << "." << bit;
            ASSERT_EQ(p.odd, 8 * byte + bit);
        }
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        const auto d = codetest::RandomBytes(seed, 256);
        const auto p = ChunkLineParity11(d.data());
        const auto r = chunkref::RefChunkParity(d.data());
        EXPECT_EQ(p.odd, r.odd) << seed;
        EXPECT_EQ(p.even, r.even) << seed;
        EXPECT_EQ(p.odd & 0xF800u, 0u);
        EXPECT_EQ(p.even & 0xF800u, 0u);
    }
}

}  // namespace
