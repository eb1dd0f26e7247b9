// The codes of the i.MX table pages: the Reed-Solomon check bytes of the
// erased table sectors, the 4-byte MECC code against its definition and
// the table page layout helpers.
#include <gtest/gtest.h>

#include <array>

#include "BitAddressCodes.h"
#include "CodeTestUtil.h"
#include "ImxNfcBbt.h"
#include "ImxTestUtil.h"
#include "RsCodes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using imxtest::Mecc4;
using imxtest::Rs9;

Bytes EmptySector(bool main)
{
    std::array<std::uint8_t, 528> s;
    imxbbt::BuildPage(s, main ? codes::BbtCopy::Main : codes::BbtCopy::Mirror);
    return {s.begin(), s.end()};
}

TEST(ImxTableSector, ErasedSectorsCarryTheReferenceCheckBytes)
{
    const Bytes main{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
    const Bytes mirror{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
    for (bool isMain : {true, false}) {
        Bytes s = EmptySector(isMain);
        EXPECT_EQ(s[512], isMain ? 'B' : '1');
        EXPECT_EQ(s[516], 0x01);
        EXPECT_EQ(s[517], 0xFF);
        EXPECT_EQ(Rs9(s.data()), isMain ? main : mirror) << "reference code";
        calc_ecc(s.data(), s.data() + 512);
        EXPECT_EQ(Bytes(s.begin() + 519, s.begin() + 528), isMain ? main : mirror) << "module code";
    }
}

TEST(ComputeEccV1, KnownAnswersAndTheBitwiseDefinition)
{
    struct Case {
        Bytes data;
        Bytes expected;
    } cases[] = {
        {Bytes(512, 0x00), {0xFF, 0xFF, 0xFF, 0xFF}},
        {Bytes(512, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF}},
        {[] {
             Bytes d(512, 0);
             d[0] = 'a';
             d[1] = 'b';
             d[2] = 'c';
             return d;
         }(),
         {0xFF, 0xF4, 0xFF, 0xF4}},
    };
    for (const auto& c : cases) {
        Bytes code(5, 0xEE);
        codes::ComputeECC_V1(c.data.data(), code.data(), 7);
        EXPECT_EQ(Bytes(code.begin(), code.begin() + 4), c.expected);
        EXPECT_EQ(code[4], 0xEE) << "writes four bytes only";
        EXPECT_EQ(Mecc4(c.data.data()), c.expected) << "the test's own loop";
    }
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes d = codetest::RandomBytes(seed, 512);
        Bytes code(4);
        codes::ComputeECC_V1(d.data(), code.data(), 0);
        EXPECT_EQ(code, Mecc4(d.data())) << "seed " << seed;
    }
}

TEST(ImxTablePage, CellPositionsAndFit)
{
    // Sector 1's cells skip sector 0's 16 spare bytes.
    EXPECT_EQ(imxbbt::CellByte(0), 0u);
    EXPECT_EQ(imxbbt::CellByte(2047), 511u);
    EXPECT_EQ(imxbbt::CellByte(2048), 528u);
    EXPECT_EQ(imxbbt::CellByte(4095), 1039u);
    EXPECT_TRUE(imxbbt::TableFits(2048, 528));
    EXPECT_FALSE(imxbbt::TableFits(2049, 528));
    EXPECT_TRUE(imxbbt::TableFits(4096, 1056));
    EXPECT_FALSE(imxbbt::TableFits(4097, 8192));

    // Bad 5, 6, 7: byte 1 reads 0x03; a block past the device is not marked.
    Bytes page(4320);
    imxbbt::BuildPage(page, codes::BbtCopy::Main);
    for (std::uint32_t b : {5u, 6u, 7u}) EXPECT_TRUE(imxbbt::MarkBad(page, 2048, b));
    EXPECT_FALSE(imxbbt::MarkBad(page, 2048, 2048));
    EXPECT_EQ(page[1], 0x03);
    EXPECT_EQ(page[528], 0xFF);
    EXPECT_TRUE(imxbbt::HoldsMainTable(page));

    std::vector<std::uint32_t> seen;
    imxbbt::ForEachBadCell(page, 2048, [&](std::uint32_t b) { seen.push_back(b); });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{5, 6, 7}));
    // Cells at or above the device's blocks are never read, even cleared.
    page[0] = 0x00;
    seen.clear();
    imxbbt::ForEachBadCell(page, 2, [&](std::uint32_t b) { seen.push_back(b); });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0, 1}));

    Bytes mirror(4320);
    imxbbt::BuildPage(mirror, codes::BbtCopy::Mirror);
    EXPECT_FALSE(imxbbt::HoldsMainTable(mirror));
}

}  // namespace
