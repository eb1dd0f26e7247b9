// The FlashFX sector codes against bit-serial references written from
// their definitions (the column-parity table and nibble merge of the
// Datalight code, the per-byte parity loop of the controller code), on
// the known answers and on random data of several lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "FlashFxCodes.h"
#include "FlashFxCodesReference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using flashfxref::DclReference;
using flashfxref::SwEccReference;

struct Known {
    const char* name;
    Bytes data;
    std::uint32_t dcl;
    std::uint32_t sw;
};

std::vector<Known> KnownAnswers()
{
    Bytes one(512, 0x00);
    one[0] = 0x01;
    return {
        {"zeros", Bytes(512, 0x00), 0xFFFFFFFF, 0x000000},
        {"ones", Bytes(512, 0xFF), 0xFFFFFFFF, 0x000000},
        {"first_bit", one, 0xAAAAAAAA, 0xFFF000},
        {"abc", Bytes{'a', 'b', 'c'}, 0xFFFFFF30, 0x00B00B},
    };
}

TEST(FlashFxCodes, KnownAnswers)
{
    for (const Known& k : KnownAnswers()) {
        EXPECT_EQ(DclReference(k.data), k.dcl) << k.name;
        EXPECT_EQ(codes::DclEccGenerate(k.data.data(), static_cast<unsigned>(k.data.size())), k.dcl) << k.name;
        EXPECT_EQ(SwEccReference(k.data), k.sw) << k.name;
        EXPECT_EQ(codes::NANDCalcSwEcc(k.data.data(), k.data.size()), k.sw) << k.name;
    }
}

TEST(FlashFxCodes, MatchBitSerialReferencesOnRandomData)
{
    std::mt19937 rng(7);
    for (std::size_t length : {1u, 3u, 256u, 512u, 513u, 2048u, 8192u, 9000u}) {
        for (int round = 0; round < 4; ++round) {
            Bytes data(length);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            EXPECT_EQ(codes::DclEccGenerate(data.data(), static_cast<unsigned>(length)), DclReference(data))
                << length;
            EXPECT_EQ(codes::NANDCalcSwEcc(data.data(), length), SwEccReference(data)) << length;
        }
    }
}

// A single flipped bit moves the code by its address pattern: the
// property a reader corrects with.
TEST(FlashFxCodes, OneBitChangesTheCodeByItsAddress)
{
    Bytes data(512, 0x5A);
    const std::uint32_t dcl = codes::DclEccGenerate(data.data(), 512);
    const std::uint32_t sw = codes::NANDCalcSwEcc(data.data(), 512);
    data[300] ^= 0x10;
    EXPECT_EQ(codes::DclEccGenerate(data.data(), 512), DclReference(data));
    EXPECT_NE(codes::DclEccGenerate(data.data(), 512), dcl);
    // 12 pairs for a 512-byte sector: exactly one bit of each flips.
    EXPECT_EQ(__builtin_popcount((codes::DclEccGenerate(data.data(), 512) ^ dcl) & 0xFFFFFF), 12);
    EXPECT_EQ(__builtin_popcount(codes::NANDCalcSwEcc(data.data(), 512) ^ sw), 12);
}

}  // namespace
