// Bad-block detection: the special-mark compare, the scheme's page-check
// and table styles, and the way every exit leaves the host's scan mode.
#include <algorithm>

#include "EngineFixture.h"
#include "SixteenBitPart.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 32;
constexpr std::uint32_t kSpare0 = 4096;   // first spare byte of a page

struct SpecialCase {
    const char* name;
    std::vector<unsigned short> codes;
    // Spare bytes 0 and 1 of block 3, page 0, per lane (0xFF: unmarked).
    std::array<std::array<std::uint8_t, 2>, 4> bytes;
    unsigned expected;   // lanes marked in the table
    bool inverted = false;
    unsigned lanes = 0xF;
};

class SpecialMarkTest : public EngineTest, public ::testing::WithParamInterface<SpecialCase> {};

TEST_P(SpecialMarkTest, CodesGiveTheMarkedLanes)
{
    const SpecialCase& c = GetParam();
    UseSmallDevices(kBlocks);
    host.SetSetting("Bad block handling type", kTestSchemeId);
    SchemeConfig().specialMark = c.codes;
    if (c.inverted) {
        host.SetSetting("Bad Block Flag Type", 1);
        host.SetSetting("Special BB flag", 0x00);
        // Every other block carries 0xFF there: not the special flag.
    }
    host.SetSocketsInJob(c.lanes);
    for (int lane = 0; lane < 4; ++lane)
        for (int k = 0; k < 2; ++k)
            Dev(lane).SetWord(Row(3, 0), kSpare0 + static_cast<std::uint32_t>(k), c.bytes[static_cast<std::size_t>(lane)][static_cast<std::size_t>(k)]);
    CreateCustom();
    PowerUp();
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[3], c.expected);
    for (std::uint32_t b = 0; b < kBlocks; ++b)
        if (b != 3) {
            EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[b], 0) << "block " << b;
        }
    EXPECT_TRUE(host.FailReports().empty());
}

constexpr std::array<std::uint8_t, 2> G = {0xFF, 0xFF};

INSTANTIATE_TEST_SUITE_P(
    Codes, SpecialMarkTest,
    ::testing::Values(
        SpecialCase{"SkipThenLowByte", {0, 3, 15}, {{{0xFF, 0x00}, {0x00, 0xFF}, G, G}}, 0x1},
        SpecialCase{"AndEndsOnFirstGoodWord", {1, 2, 15}, {{G, G, {0xFF, 0x00}, G}}, 0x0},
        SpecialCase{"OrOfTwoWords", {2, 4, 15}, {{G, {0x00, 0xFF}, {0xFF, 0x00}, G}}, 0x6},
        SpecialCase{"AndOfTwoWords", {1, 3, 15}, {{{0x00, 0x00}, {0x00, 0xFF}, G, {0xFF, 0x00}}}, 0x1},
        SpecialCase{"HighByteOfAnEightBitPartNeverMarks", {5, 15}, {{G, G, G, {0x00, 0x00}}}, 0x0},
        SpecialCase{"HighByteOrLowByte", {6, 4, 15}, {{G, G, G, {0xFF, 0x00}}}, 0x8},
        SpecialCase{"EndCodeFirst", {15, 3}, {{{0xFF, 0x00}, G, G, G}}, 0x0},
        SpecialCase{"InvertedMatchesTheFlag", {3, 15}, {{G, {0x00, 0xFF}, {0x00, 0xFF}, G}}, 0x2, true, 0xB},
        // A whole word of an 8-bit part is its byte: the undriven high half
        // does not stop it from matching the flag.
        SpecialCase{"InvertedWholeWordOfAnEightBitPart", {1, 15}, {{G, {0x00, 0xFF}, G, {0xFF, 0x00}}}, 0x2, true}),
    [](const ::testing::TestParamInfo<SpecialCase>& i) { return std::string(i.param.name); });

class DetectTest : public EngineTest {
protected:
    // Small devices and the test scheme in the page-check style, checking
    // spare byte 0 of one page per block, with this "bad block detection".
    void UsePageCheckScheme(unsigned long detection)
    {
        UseSmallDevices(kBlocks);
        host.SetSetting("Bad block handling type", kTestSchemeId);
        host.SetSetting("bad block detection", detection);
        SchemeConfig().style = 1;
        SchemeConfig().checkPages = 1;
        SchemeConfig().checkWord = kSpare0;
    }
};

TEST_F(DetectTest, InvertedCompareNeedsTheFlagSetting)
{
    UseSmallDevices(kBlocks);
    host.SetSetting("Bad block handling type", kTestSchemeId);
    SchemeConfig().specialMark = {3, 15};
    host.SetSetting("Bad Block Flag Type", 1);
    CreateCustom();
    sim::HostError err = ExpectError([&] { PowerUp(); });
    EXPECT_EQ(err.code, 552);
    EXPECT_EQ(err.text, "Cannot find Special BB mark");
}

TEST_F(DetectTest, FactoryScanOfThisPart)
{
    UseSmallDevices(kBlocks);
    Dev(1).MarkFactoryBad(10, 1, -1, 0xF0);
    Dev(3).MarkFactoryBad(10, 0);
    Dev(2).MarkFactoryBad(11, 2);   // not a mark page
    Dev(0).SetWord(Row(12, 0), kSpare0 + 1, 0x00);   // not the mark byte
    CreateCustom();
    PowerUp();
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[10], 0x0A);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[11], 0x00);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[12], 0x00);
}

TEST_F(DetectTest, MarkPageRule)
{
    parms.dwAlgoFlags = 0x70;
    CreateCustom();
    ASSERT_EQ(engine->GetBBMarkPages(0), 3);
    EXPECT_EQ(engine->GetRealBBMarkPage(0, 0), 0);
    EXPECT_EQ(engine->GetRealBBMarkPage(0, 1), 62);
    EXPECT_EQ(engine->GetRealBBMarkPage(0, 2), 63);
}

TEST_F(DetectTest, PageCheckStyleDrivenByTheScheme)
{
    UsePageCheckScheme(1);
    SchemeConfig().checkPage = 1;
    Dev(0).MarkFactoryBad(4, 1);
    Dev(2).MarkFactoryBad(9, 1, -1, 0x0F);
    Dev(3).MarkFactoryBad(4, 0);   // page 0 is not checked by this scheme
    CreateCustom();
    PowerUp();
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[4], 0x1);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[9], 0x4);
    std::vector<int> all(kBlocks);
    for (std::uint32_t b = 0; b < kBlocks; ++b) all[b] = static_cast<int>(b);
    EXPECT_EQ(SchemeLog().checkedBlocks, all);
    EXPECT_TRUE(LogHas("BBM Use BBMARK_PAGECHECK BB mark style\n"));
}

TEST_F(DetectTest, PageCheckFailureEndsTheJobWithDetectionOne)
{
    UsePageCheckScheme(1);
    SchemeConfig().failLanes = 0x2;
    SchemeConfig().infoAnswer = false;
    CreateCustom();
    sim::HostError err = ExpectError([&] { PowerUp(); });
    EXPECT_EQ(err.code, 553);
    EXPECT_EQ(err.text, "Unknown error calling BadBlockMemUpdate");
    EXPECT_EQ(SchemeLog().checkedBlocks, std::vector<int>{0}) << "a failed lane ends the pass";
    ASSERT_FALSE(host.FailReports().empty());
    EXPECT_EQ(host.FailReports().back().op, 7);
    EXPECT_EQ(host.FailReports().back().mask, 0xFu);
    EXPECT_TRUE(LogHas("BB mark style As error met\n"));
    EXPECT_EQ(host.Calls().back(), "ScanModeSet(1)");
}

TEST_F(DetectTest, PageCheckFailureFallsBackWithDetectionTwo)
{
    UsePageCheckScheme(2);
    SchemeConfig().infoAnswer = false;
    Dev(2).MarkFactoryBad(6, 0);
    CreateCustom();
    PowerUp();
    EXPECT_TRUE(LogHas("Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[6], 0x4);
    EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(DetectTest, TableStyleReadsEveryLanesTablePage)
{
    UseSmallDevices(kBlocks);
    host.SetSetting("Bad block handling type", kTestSchemeId);
    host.SetSetting("bad block detection", 1);
    SchemeConfig().style = 2;
    SchemeConfig().tablePages = {{3, 2}};
    const std::vector<std::vector<std::uint8_t>> tables = {{1, 6}, {2, 6, 8}, {0}, {1, 31}};
    for (int lane = 0; lane < 4; ++lane)
        for (std::size_t k = 0; k < tables[static_cast<std::size_t>(lane)].size(); ++k)
            Dev(lane).SetWord(Row(3, 2), static_cast<std::uint32_t>(k), tables[static_cast<std::size_t>(lane)][k]);
    Dev(0).MarkFactoryBad(20, 0);   // the table style does not look at factory marks
    CreateCustom();
    PowerUp();
    std::vector<unsigned char> expected(kBlocks, 0);
    expected[6] = 0x3;
    expected[8] = 0x2;
    expected[31] = 0x8;
    EXPECT_EQ(std::vector<unsigned char>(engine->m_PrimaryBadBlockInfo_p, engine->m_PrimaryBadBlockInfo_p + kBlocks),
              expected);
    for (int lane = 0; lane < 4; ++lane) {
        const auto& words = SchemeLog().tableWords[static_cast<std::size_t>(lane)];
        ASSERT_EQ(words.size(), 4320u);
        const auto& t = tables[static_cast<std::size_t>(lane)];
        for (std::size_t k = 0; k < t.size(); ++k) EXPECT_EQ(words[k] & 0xFF, t[k]) << "lane " << lane;
        EXPECT_EQ(words[4319] & 0xFF, 0xFF);
    }
}

// A failed reset at the start of the scan still gives the host its scan
// mode back.
TEST_F(DetectTest, EarlyExitRestoresScanMode)
{
    UseSmallDevices(kBlocks);
    CreateCustom();
    Initialize();
    for (int lane = 0; lane < 4; ++lane) Dev(lane).SetStuckBusy(true);
    std::vector<unsigned char> table(kBlocks, 0);
    EXPECT_EQ(engine->BadBlockMemUpdate(table.data()), 1);
    EXPECT_EQ(host.Calls().back(), "ScanModeSet(1)");
    EXPECT_EQ(engine->CompareMaskGet(), 0xFF00) << "the data compare mask is back";
    for (int lane = 0; lane < 4; ++lane) Dev(lane).SetStuckBusy(false);
}

// The device goes busy for good from its n-th reset command on: a reset
// that never finishes at a chosen point of a scan.
class BusyFromReset : public sim::NandLane {
public:
    BusyFromReset(sim::NandDevice& dev, int n) : m_dev(dev), m_left(n) {}
    void WriteCycle(bool cle, bool ale, std::uint16_t value) override
    {
        if (cle && (value & 0xFF) == 0xFF && --m_left == 0) m_dev.SetStuckBusy(true);
        m_dev.WriteCycle(cle, ale, value);
    }
    std::uint16_t ReadCycle() override { return m_dev.ReadCycle(); }

private:
    sim::NandDevice& m_dev;
    int m_left;
};

// A reset before a mark read that never finishes ends the scan on the last
// socket, and the host still gets its scan mode and the compare mask back.
TEST_F(DetectTest, ResetBeforeMarkReadExitRestoresScanMode)
{
    UseSmallDevices(kBlocks);
    parms.dwResetFlags = RESET_BEFORE_BB_READ;
    host.SetSocketsInJob(0x1);
    CreateCustom();
    Initialize();
    // Reset 1 is the one at the start of the scan, reset 2 the one before
    // the first mark read.
    BusyFromReset lane(Dev(0), 2);
    board.Fpga().AttachLane(0, &lane);
    std::vector<unsigned char> table(kBlocks, 0xEE);
    host.ClearCalls();
    EXPECT_EQ(engine->BadBlockMemUpdate(table.data()), 1);
    board.Fpga().AttachLane(0, &Dev(0));
    ASSERT_EQ(host.FailReports().size(), 1u);
    EXPECT_EQ(host.FailReports()[0].op, 6);
    EXPECT_EQ(host.FailReports()[0].mask, 0x1u);
    EXPECT_EQ(host.Calls().back(), "ScanModeSet(1)");
    EXPECT_EQ(engine->CompareMaskGet(), 0xFF00) << "the data compare mask is back";
    EXPECT_EQ(table[0], 0xEE) << "the scan stopped before block 0's byte";
}

// A scheme's mark array may be longer than the spare area of the part (a
// fixed 64-entry array on a 32-byte spare area): the compare stops at the
// last spare word instead of reading on past the end of the page.
TEST_F(DetectTest, SpecialMarkArrayLongerThanTheSpareArea)
{
    constexpr std::uint32_t kMain = 2048;
    constexpr std::uint32_t kSpare = 32;
    nand.dwBlocks = nand.dwImgBlocks = 16;
    nand.dwMainWords = kMain;
    nand.dwSpareWords = kSpare;
    sim::NandGeometry g = sim::NandGeometry::Part4G();
    g.blocks = 16;
    g.mainBytes = kMain;
    g.spareBytes = kSpare;
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, g);
    host.SetSetting("Bad block handling type", kTestSchemeId);
    // OR codes keep the compare going: word 0, then word 40, which the
    // part does not have; end code in entry 63.
    std::vector<unsigned short> codes(64, 0);
    codes[0] = 2;
    codes[40] = 2;
    codes[63] = 15;
    SchemeConfig().specialMark = codes;
    Dev(0).MarkFactoryBad(3, 0);
    Dev(2).MarkFactoryBad(3, 1);
    Dev(1).SetWord(3 * 64, kMain + kSpare - 1, 0x00);   // last spare byte: not a mark word
    CreateCustom();
    PowerUp();   // a read past the page would fail the device's contract
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[3], 0x5);
    for (std::uint32_t b = 0; b < 16; ++b)
        if (b != 3) {
            EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[b], 0) << "block " << b;
        }
    EXPECT_TRUE(host.FailReports().empty());
}

// The identification read before every block drops a socket whose device
// no longer answers with its ID; the others are scanned on.
TEST_F(DetectTest, SafetyIdCheckDropsTheSocketDuringTheScan)
{
    UseSmallDevices(kBlocks);
    Dev(1).id = {0x98, 0x00};
    Dev(0).MarkFactoryBad(2, 0);
    Dev(1).MarkFactoryBad(2, 0);
    CreateCustom();
    Initialize();
    std::vector<unsigned char> table(kBlocks, 0xEE);
    EXPECT_EQ(engine->BadBlockMemUpdate(table.data()), 0);
    ASSERT_EQ(host.FailReports().size(), 1u);
    EXPECT_EQ(host.FailReports()[0].op, 0);
    EXPECT_EQ(host.FailReports()[0].mask, 0x2u);
    EXPECT_EQ(host.FailReports()[0].value, 0xDCu);
    EXPECT_TRUE(LogHas("StdNand::BadBlockMemUpdate(): ID read failed at blk=0 on socket(s): 3, "));
    EXPECT_EQ(table[2], 0x1);
    EXPECT_EQ(std::count(table.begin(), table.end(), 0), static_cast<long>(kBlocks - 1)) << "every byte written";
}

// On a 16-bit small-page part the mark position and mask rewrite the
// default special-mark array; a position the array cannot hold is refused.
TEST_F(DetectTest, SmallPageMarkArrayFollowsTheSettings)
{
    const std::vector<unsigned short> loaded(default_BBmark_16bitsmallpage, default_BBmark_16bitsmallpage + 33);
    parms.ucDataWidth = 16;
    parms.dwBBMarkPos = 0;
    nand.dwMainWords = 256;
    nand.dwSpareWords = 64;
    CreateCustom();
    host.SetSetting("BB: mark position", 5);
    host.SetSetting("BB: mark mask", 0xFF00);
    Initialize();
    EXPECT_EQ(engine->m_BadBlkmarkOffset, 5u);
    EXPECT_EQ(engine->m_BBMarkCompMask, 0xFF00);
    std::vector<unsigned short> expected(33, 0);
    expected[5] = 4;   // code 2 brought to the low-byte mask
    expected[32] = 15;
    EXPECT_EQ(std::vector<unsigned short>(default_BBmark_16bitsmallpage, default_BBmark_16bitsmallpage + 33), expected);

    host.SetSetting("BB: mark position", 40);   // below the spare words, beyond the array
    sim::HostError err = ExpectError([&] { Initialize(); });
    EXPECT_EQ(err.code, 553);
    EXPECT_EQ(err.text, "Unexpected setting for BB: mark position");
    std::copy(loaded.begin(), loaded.end(), default_BBmark_16bitsmallpage);
}

// On a 16-bit small-page part the default array is read from the mark
// position on: with the position at spare word 2 of 8, six words are left,
// and the compare stops there although the array's end code comes later.
TEST_F(DetectTest, SmallPageMarkArrayStopsAtTheEndOfTheSpareArea)
{
    const std::vector<unsigned short> loaded(default_BBmark_16bitsmallpage, default_BBmark_16bitsmallpage + 33);
    UseSixteenBitSmallPage(parms, nand, board, 16);
    host.SetSetting("BB: mark position", 2);
    CreateCustom();
    PowerUp();   // a read past the spare area would fail the device's contract
    EXPECT_EQ(engine->m_BadBlkmarkOffset, 2u);
    EXPECT_EQ(std::count(engine->m_PrimaryBadBlockInfo_p, engine->m_PrimaryBadBlockInfo_p + 16, 0), 16);
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
    std::copy(loaded.begin(), loaded.end(), default_BBmark_16bitsmallpage);
}

TEST_F(DetectTest, IsBlockBadChecksTheBlock)
{
    CreateDefault();
    Initialize();
    sim::HostError err = ExpectError([&] { engine->IsBlockBad(0, 2048); });
    EXPECT_EQ(err.code, 32);
    EXPECT_EQ(err.text, "assert failed: nBlockNum<m_DevBlocks");
}

}  // namespace
}  // namespace enginetest
