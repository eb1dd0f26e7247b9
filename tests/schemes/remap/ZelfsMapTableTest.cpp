// The pieces the ZelFS layouts share: the map table builder and the spare
// code of the map pages, each against a statement of its own written here.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "SpareGen.h"
#include "ZelfsMapTable.h"
#include "ZelfsTestUtil.h"

namespace {

using zelfstest::Bytes;

Bytes Table(std::uint32_t w1, std::uint32_t w2, const std::vector<std::uint32_t>& entries)
{
    Bytes t(zelfs::kTableBytes, 0xAA);
    zelfs::PutMapTable(t.data(), w1, w2, entries.data(), entries.size());
    return t;
}

std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(ZelfsMapTable, BytesOfTheTable)
{
    const std::vector<std::uint32_t> entries = {zelfstest::kFree, zelfstest::kMap, zelfstest::kBad, 0x000ABCDE};
    const Bytes t = Table(1, 0, entries);
    EXPECT_EQ(t, zelfstest::MapTablePage(512, 1, 0, entries));
    EXPECT_EQ(Bytes(t.begin(), t.begin() + 28),
              (Bytes{0x0E, 0xC7, 0xB3, 0x5D, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00,
                     0xF9, 0xFF, 0xFF, 0x00, 0xDE, 0xBC, 0x0A, 0x00}));
    EXPECT_EQ(Bytes(t.begin() + 28, t.begin() + 32), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(t.begin() + 492, t.begin() + 508), Bytes(16, 0x00));
    EXPECT_EQ(zelfs::MapTableSum(t.data()), Le32(t, 508));
}

TEST(ZelfsMapTable, FirstHeaderWordOneLessLowersTheSumByOne)
{
    const std::vector<std::uint32_t> entries(10, zelfstest::kFree);
    const Bytes copy1 = Table(1, 0, entries);
    const Bytes copy2 = Table(0, 0, entries);
    EXPECT_EQ(copy2[4], 0x00);
    EXPECT_EQ(Le32(copy2, 508), Le32(copy1, 508) - 1);
    EXPECT_EQ(Bytes(copy1.begin() + 5, copy1.end() - 4), Bytes(copy2.begin() + 5, copy2.end() - 4));
}

TEST(ZelfsMapTable, FullAndOverfullEntryLists)
{
    // 120 entries end at byte 491; more are never written over the cleared
    // bytes or the sum.
    std::vector<std::uint32_t> entries(125);
    for (std::size_t e = 0; e < entries.size(); ++e) entries[e] = static_cast<std::uint32_t>(0x00111111 * (e % 15));
    const Bytes t = Table(7, 3, entries);
    const std::vector<std::uint32_t> first120(entries.begin(), entries.begin() + 120);
    EXPECT_EQ(t, zelfstest::MapTablePage(512, 7, 3, first120));
    EXPECT_EQ(Le32(t, 488), entries[119]);
}

// The spare code straight from its bits: W from bytes 0-3 low byte first.
Bytes SpareCodeRef(const std::uint8_t* in)
{
    unsigned w[32];
    for (unsigned k = 0; k < 32; ++k) w[k] = (in[k / 8] >> (k % 8)) & 1u;
    const unsigned masks[6] = {0x443F, 0x13C7, 0xE1D1, 0xEE60, 0x3E8A, 0x993C};
    unsigned out0 = 0xC0;
    for (unsigned j = 0; j < 6; ++j) {
        unsigned p = 0;
        for (unsigned i = 0; i < 16; ++i)
            if ((masks[j] >> i) & 1u) p ^= w[i] ^ w[i + 16];
        out0 |= (p ^ 1u) << j;
    }
    unsigned all = 0, low = 0, high = 0;
    for (unsigned k = 0; k < 16; ++k) {
        low ^= w[k];
        high ^= w[k + 16];
    }
    all = low ^ high;
    const unsigned out1 = 0xCC | ((all ^ 1u) * 3u) | ((high ^ 1u) << 4) | ((low ^ 1u) << 5);
    unsigned zeros = 0;
    for (unsigned k = 0; k < 48; ++k) zeros += ((in[k / 8] >> (k % 8)) & 1u) ^ 1u;
    return {static_cast<std::uint8_t>(out0), static_cast<std::uint8_t>(out1), static_cast<std::uint8_t>(zeros)};
}

Bytes SpareCode(const Bytes& in)
{
    Bytes out(3);
    codes::ECC_SpareGen(in.data(), out.data());
    return out;
}

TEST(ZelfsSpareCode, KnownAnswersAndRandomInputs)
{
    EXPECT_EQ(SpareCode(Bytes(6, 0xFF)), (Bytes{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(SpareCodeRef(Bytes(6, 0xFF).data()), (Bytes{0xFF, 0xFF, 0x00}));
    EXPECT_EQ(SpareCode(Bytes(6, 0x00)), (Bytes{0xFF, 0xFF, 0x30}));
    // One set bit, bit 0 of byte 0: H = 1 meets masks 0x443F, 0x13C7, 0xE1D1;
    // W, its low half odd.
    EXPECT_EQ(SpareCode({0x01, 0, 0, 0, 0, 0}), (Bytes{0xF8, 0xDC, 0x2F}));
    // Bytes 4 and 5 enter the zero count only.
    EXPECT_EQ(SpareCode({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x0F}), (Bytes{0xFF, 0xFF, 0x0C}));
    std::mt19937 rng(104);
    for (int n = 0; n < 200; ++n) {
        Bytes in(6);
        for (auto& b : in) b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(SpareCode(in), SpareCodeRef(in.data())) << n;
    }
}

}  // namespace
