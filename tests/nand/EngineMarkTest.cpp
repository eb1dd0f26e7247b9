// Writes into bad blocks: the scheme's new marks, the zero fill and the
// zeros of "Fill00 to Initial BB", each one lane at a time.
#include <algorithm>

#include "EngineFixture.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 32;
// The words from 4096 on are the spare area, which is where the tests below put a mark.
constexpr std::uint32_t kPageWords = 4320;

using MarkTest = EngineTest;

// Only the low byte of each word is compared. The size check comes first because std::all_of is
// true on an empty range, so a page that comes back empty would otherwise pass.
bool PageAll(const sim::NandDevice& d, std::uint32_t row, std::uint16_t v)
{
    const auto page = d.Page(row);
    return page.size() == kPageWords && std::all_of(page.begin(), page.end(), [&](std::uint16_t w) { return (w & 0xFF) == v; });
}

// Lanes 0 and 1 each list block 9, but only lane 0's device carries a factory mark there. The
// primary table therefore reads 0x1 | 0x2 = 0x3 for that block, while the initial copy holds just
// the device's own 0x1.
TEST_F(MarkTest, NewBadBlocksWrittenWhereTheDeviceHasNoMark)
{
    UseSmallDevices(kBlocks);
    host.SetSetting("Bad block handling type", kTestSchemeId);
    SchemeConfig().markMode = 0;
    SchemeConfig().markBlocks[0] = {7, 9};
    // Block 40 is beyond this device: neither the table nor the device is
    // touched for it.
    SchemeConfig().markBlocks[1] = {9, 40};
    SchemeConfig().markPages = 1;
    // The mark page: a signature in the main area and a mark in the spare.
    std::vector<unsigned char> page(kPageWords, 0xFF);
    page[0] = 0x11;
    page[1] = 0x22;
    page[4096] = 0x00;
    SchemeConfig().markPage = page;
    Dev(0).MarkFactoryBad(9, 0);
    CreateCustom();
    PowerUp();
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[7], 0x1);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[9], 0x3);
    EXPECT_EQ(engine->m_InitialBadBlockInfo_p[9], 0x1);

    // Lane 2 has no block to mark, so its count shows that the two resets do not depend on a lane
    // having work.
    const unsigned resets = Dev(2).resets;
    engine->WriteNewBadBlocks();
    EXPECT_EQ(Dev(2).resets, resets + 2) << "reset before and after";
    EXPECT_EQ(Dev(0).Word(Row(7, 0), 0), 0x11);
    EXPECT_EQ(Dev(0).Word(Row(7, 0), 1), 0x22);
    EXPECT_EQ(Dev(0).Word(Row(7, 0), 4096), 0x00);
    // A written mark page would have put 0x11 in this word.
    EXPECT_EQ(Dev(0).Word(Row(9, 0), 0), 0xFF) << "the factory-marked block is left alone";
    EXPECT_EQ(Dev(1).Word(Row(9, 0), 0), 0x11);
    EXPECT_TRUE(Dev(1).PageErased(Row(7, 0)));
    EXPECT_EQ(Dev(1).PagesStored(), 1u) << "only block 9 on lane 1";
    EXPECT_EQ(Dev(2).PagesStored(), 0u);
    EXPECT_EQ(Dev(3).PagesStored(), 0u);
    EXPECT_TRUE(Dev(0).PageErased(Row(7, 1))) << "one mark page";
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(host.LanesInJob(), 0xFu);

    // Power-down compares a fresh scan with the primary table. Block 7 on lane 0 had no mark at
    // power-up, so it matches only if the 0x00 written at word 4096 is now read as one.
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty()) << "the rescan finds the new marks";
}

// Block 3 is listed for lane 2, but with zero mark pages the count of stored pages stays at 0. The
// resets around the write still take place.
TEST_F(MarkTest, NoMarkPagesWritesNothing)
{
    UseSmallDevices(kBlocks);
    host.SetSetting("Bad block handling type", kTestSchemeId);
    SchemeConfig().markMode = 0;
    SchemeConfig().markBlocks[2] = {3};
    SchemeConfig().markPages = 0;
    CreateCustom();
    PowerUp();
    const unsigned resets = Dev(2).resets;
    engine->WriteNewBadBlocks();
    EXPECT_EQ(Dev(2).resets, resets + 2);
    EXPECT_EQ(Dev(2).PagesStored(), 0u);
}

// Lanes 0 and 2 share bad block 5. Pages 0 and 1 are zeroed on both, and page 2 must stay erased,
// which bounds the fill to two pages.
TEST_F(MarkTest, ZeroFillLaneByLane)
{
    UseSmallDevices(kBlocks);
    Dev(0).MarkFactoryBad(5, 0);
    Dev(2).MarkFactoryBad(5, 0);
    CreateCustom();
    PowerUp();
    host.ClearCalls();
    engine->FillBadBlock();
    for (int lane : {0, 2}) {
        EXPECT_TRUE(PageAll(Dev(lane), Row(5, 0), 0x00)) << "lane " << lane;
        EXPECT_TRUE(PageAll(Dev(lane), Row(5, 1), 0x00)) << "lane " << lane;
        EXPECT_TRUE(Dev(lane).PageErased(Row(5, 2)));
    }
    // A lane left selected during another lane's fill would have stored a page here.
    for (int lane : {1, 3}) EXPECT_EQ(Dev(lane).PagesStored(), 0u) << "lane " << lane;

    // Each page: the other three sockets suspended, then resumed.
    std::vector<std::string> states;
    // rfind with position 0 matches only at the start of the string, so this is a prefix test.
    for (const auto& c : host.Calls())
        if (c.rfind("SocketStateSet", 0) == 0) states.push_back(c);
    // Host sockets count down from lanes: socket = 4 - lane. Lane 0 is socket 4, so 3, 2 and 1 are
    // suspended with state 4 and resumed with state 1. For lane 2, which is socket 2, the others
    // are 4, 3 and 1.
    const std::vector<std::string> lane0 = {"SocketStateSet(4,3)", "SocketStateSet(4,2)", "SocketStateSet(4,1)",
                                            "SocketStateSet(1,3)", "SocketStateSet(1,2)", "SocketStateSet(1,1)"};
    const std::vector<std::string> lane2 = {"SocketStateSet(4,4)", "SocketStateSet(4,3)", "SocketStateSet(4,1)",
                                            "SocketStateSet(1,4)", "SocketStateSet(1,3)", "SocketStateSet(1,1)"};
    std::vector<std::string> expected;
    // Both pages of lane 0 are finished before lane 2 starts, so the order is by lane first and by
    // page second.
    for (int k = 0; k < 2; ++k) expected.insert(expected.end(), lane0.begin(), lane0.end());
    for (int k = 0; k < 2; ++k) expected.insert(expected.end(), lane2.begin(), lane2.end());
    EXPECT_EQ(states, expected);
    EXPECT_EQ(host.LanesInJob(), 0xFu);
    EXPECT_TRUE(host.FailReports().empty());
}

// The erase before the zero fill takes far longer than a program; the
// engine waits for it instead of letting the next command time out.
TEST_F(MarkTest, EraseBeforeZeroFillIsWaitedFor)
{
    UseSmallDevices(kBlocks);
    host.SetSetting("Bad block handling type", kTestSchemeId);
    SchemeConfig().eraseBeforeFill = 1;
    Dev(0).MarkFactoryBad(5, 0);
    // Page 3 lies outside the two zeroed pages, so only the erase can bring this word back to
    // 0xFF.
    Dev(0).SetWord(Row(5, 3), 0, 0x12);
    CreateCustom();
    PowerUp();
    engine->FillBadBlock();
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_TRUE(Dev(0).PageErased(Row(5, 3)));
    EXPECT_TRUE(PageAll(Dev(0), Row(5, 0), 0x00));
    EXPECT_EQ(Dev(0).erases, 1u);
}

// The mark is on page 1 alone, yet pages 0 and 1 are both zeroed. No fill call is made here: the
// setting makes it part of bringing the engine up.
TEST_F(MarkTest, Fill00ZerosTheMarkPagesOfTheMarkedLane)
{
    UseSmallDevices(kBlocks);
    host.SetSetting("Fill00 to Initial BB", 1);
    Dev(1).MarkFactoryBad(4, 1);
    CreateCustom();
    PowerUp();
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[4], 0x2);
    EXPECT_TRUE(PageAll(Dev(1), Row(4, 0), 0x00));
    EXPECT_TRUE(PageAll(Dev(1), Row(4, 1), 0x00));
    for (int lane : {0, 2, 3}) EXPECT_EQ(Dev(lane).PagesStored(), 0u) << "lane " << lane;
    EXPECT_EQ(host.LanesInJob(), 0xFu);
}

// The engine is only initialized, not powered up, so the page-size refusal has to come before any
// work on a device.
TEST_F(MarkTest, SpecialMarksNeedTwoKilobytePages)
{
    CreateDefault();
    Initialize();
    sim::HostError err = ExpectError([&] { engine->MarkBadBlock(); });
    EXPECT_EQ(err.code, 552);
    EXPECT_EQ(err.text, "MarkBadBlock() can only run with large page device!");
}

}  // namespace
}  // namespace enginetest
