/*
 * Exercises a packed bad-block table with two bits per block, 3 for a good block and 0 for a bad
 * one, and the pattern and version bytes that identify its main and mirror copies. Tables are
 * built through the clear and mark calls, then checked both as raw bytes and through the cell
 * reader, so packing and reading are tested separately.
 */
#include "CellTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes TableWith(std::size_t blocks, std::initializer_list<std::uint32_t> bad)
{
    // Starting from zeros proves that the clear call writes 0xFF itself; otherwise every block
    // would read as bad.
    Bytes t(codes::CellTableBytes(blocks), 0x00);
    codes::CellTableClear(t);
    for (std::uint32_t b : bad) EXPECT_TRUE(codes::CellTableMarkBad(t, b));
    return t;
}

TEST(CellTable, BadBlocksClearTheirCells)
{
    // Block b sits in byte b / 4 at bits 2 * (b % 4). Block 5 is therefore bits 2 and 3 of byte 1,
    // and 0xFF without 0x0C is 0xF3.
    struct Case {
        std::initializer_list<std::uint32_t> bad;
        std::size_t byte;
        std::uint8_t value;
    } cases[] = {
        {{}, 0, 0xFF},
        {{0}, 0, 0xFC},
        {{5}, 1, 0xF3},
        {{5, 6, 7}, 1, 0x03},
        {{2047}, 511, 0x3F},
        {{4, 5, 6, 7}, 1, 0x00},
    };
    for (const auto& c : cases) {
        const Bytes t = TableWith(2048, c.bad);
        EXPECT_EQ(t[c.byte], c.value);
        // The other bytes must stay 0xFF, so a mark that spills into a neighbour fails here.
        for (std::size_t i = 0; i < t.size(); ++i)
            if (i != c.byte) {
                EXPECT_EQ(t[i], 0xFF) << i;
            }
    }
}

TEST(CellTable, CellsReadBackAsWritten)
{
    const Bytes t = TableWith(2048, {3, 100, 2046});
    for (std::uint32_t b = 0; b < 2048; ++b) {
        const bool bad = b == 3 || b == 100 || b == 2046;
        EXPECT_EQ(codes::CellTableCell(t, b), bad ? 0 : 3) << b;
    }
    // Half-cleared cells are reported as they are.
    const Bytes odd{0b10'01'11'00};
    EXPECT_EQ(codes::CellTableCell(odd, 0), 0);
    EXPECT_EQ(codes::CellTableCell(odd, 1), 3);
    EXPECT_EQ(codes::CellTableCell(odd, 2), 1);
    EXPECT_EQ(codes::CellTableCell(odd, 3), 2);
}

TEST(CellTable, BlocksPastTheTableAreLeftAlone)
{
    Bytes t(4, 0xFF);
    // Four bytes hold blocks 0 to 15, so 16 is the first one outside.
    EXPECT_FALSE(codes::CellTableMarkBad(t, 16));
    EXPECT_EQ(t, Bytes(4, 0xFF));
    // Reading past the end yields 3, the same value as a good block, so the caller must check the
    // range itself.
    EXPECT_EQ(codes::CellTableCell(t, 1000), 3);
    EXPECT_EQ(codes::CellTableBytes(2048), 512u);
    // Five cells need ten bits, which rounds up to two bytes.
    EXPECT_EQ(codes::CellTableBytes(5), 2u);
}

TEST(CellTable, PatternsAndVersion)
{
    // The 0xAA filler shows where writing stops: four pattern bytes and one version byte, with
    // byte 5 untouched.
    std::uint8_t buf[8] = {0, 0, 0, 0, 0, 0xAA, 0xAA, 0xAA};
    ASSERT_TRUE(codes::BbtWritePattern(buf, codes::BbtCopy::Main));
    EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{0x42, 0x62, 0x74, 0x30, 0x01, 0xAA}));
    EXPECT_TRUE(codes::BbtMatchPattern(buf, codes::BbtCopy::Main));
    EXPECT_FALSE(codes::BbtMatchPattern(buf, codes::BbtCopy::Mirror));

    ASSERT_TRUE(codes::BbtWritePattern(buf, codes::BbtCopy::Mirror, 0x07));
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{0x31, 0x74, 0x62, 0x42, 0x07}));
    EXPECT_TRUE(codes::BbtMatchPattern(buf, codes::BbtCopy::Mirror));

    std::uint8_t shortBuf[4] = {};
    // Four bytes would hold the pattern but not the version, so the write is refused.
    EXPECT_FALSE(codes::BbtWritePattern(shortBuf, codes::BbtCopy::Main));
    EXPECT_FALSE(codes::BbtMatchPattern(std::span<const std::uint8_t>(buf, 3), codes::BbtCopy::Mirror));
}

}  // namespace
