// The part's constant records agree with its geometry.
#include <gtest/gtest.h>

#include "TOS_TC58NVG2S0FTA00_TSOP-48_K412.h"

namespace {

TEST(DeviceDefinition, SizesFollowTheGeometry)
{
    const auto& p = TC58NVG2S0FTA00_DevParms;
    const auto& g = TC58NVG2S0FTA00_NandParams;
    const std::uint64_t pageBytes = g.dwMainWords + g.dwSpareWords;
    EXPECT_EQ(pageBytes, 4320u);
    EXPECT_EQ(std::uint64_t{p.dwTotalBytes}, std::uint64_t{g.dwBlocks} * g.dwPagesPerBlk * pageBytes);
    EXPECT_EQ(p.dwNumSectors, g.dwBlocks);
    EXPECT_EQ(p.wMakerID, 0x98);
    EXPECT_EQ(p.wDeviceID, 0xDC);
    EXPECT_EQ(p.ucDataWidth, 8);
    EXPECT_EQ(p.dwBBMarkPos, 0x8000u);
    EXPECT_EQ(p.dwPageFlags, LARGE_PAGE);

    const auto& s = TC58NVG2S0FTA00_DevSectors;
    const std::uint64_t blockBytes = g.dwPagesPerBlk * pageBytes;
    EXPECT_EQ(s.dwFirstSectorStart, 0u);
    EXPECT_EQ(s.dwFirstSectorEnd, blockBytes - 1);
    EXPECT_EQ(s.dwLastSectorStart, (g.dwBlocks - 1) * blockBytes);
    EXPECT_EQ(std::uint64_t{s.dwLastSectorEnd}, std::uint64_t{p.dwTotalBytes} - 1);
}

TEST(DeviceDefinition, PinTable)
{
    const auto& pins = TC58NVG2S0FTA00_DevPins.pins;
    struct Want {
        int pin;
        std::uint32_t id, kind;
    } used[] = {{7, 0x0F, 1},  {8, 0xA7, 4},  {9, 0x100A0, 1}, {12, 1, 10},   {13, 3, 11},   {16, 0xA4, 1},
                {17, 0xA5, 1}, {18, 0xA6, 4}, {19, 0x0C, 1},   {29, 0x20, 4}, {32, 0x23, 4}, {36, 3, 11},
                {37, 1, 10},   {41, 0x24, 4}, {44, 0x27, 4}};
    bool isUsed[49] = {};
    for (auto& w : used) {
        EXPECT_EQ(pins[w.pin - 1].dwPinID, w.id) << w.pin;
        EXPECT_EQ(pins[w.pin - 1].dwPinKind, w.kind) << w.pin;
        isUsed[w.pin] = true;
    }
    for (int pin : {30, 31, 42, 43}) isUsed[pin] = true;
    for (int pin = 1; pin <= 48; ++pin) {
        if (isUsed[pin]) continue;
        EXPECT_EQ(pins[pin - 1].dwPinID, PIN_ID_NC) << pin;
        EXPECT_EQ(pins[pin - 1].dwPinKind, PIN_KIND_NC) << pin;
    }
    EXPECT_EQ(pins[29].dwPinID, 0x21u);
    EXPECT_EQ(pins[42].dwPinID, 0x26u);
}

TEST(DeviceDefinition, NandRecord)
{
    const auto& g = TC58NVG2S0FTA00_NandParams;
    EXPECT_EQ(g.dwAleStyle, 6u);
    EXPECT_EQ(g.dwMaxBadBlocks, 40u);
    EXPECT_EQ(g.dwPinSE, 0xA9u);
    EXPECT_EQ(g.pszBBTypeSetting, nullptr);
    EXPECT_EQ(g.dwHostBlockOffset, 0u);
}

}  // namespace
