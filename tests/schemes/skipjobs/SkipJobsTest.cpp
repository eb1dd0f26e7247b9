// Whole jobs through the engine on four simulated sockets with the table-page,
// zone, special-mark, block-0 and required-good skip schemes: power-up scan,
// program and verify, and what each socket's device holds afterwards.
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 16;

using SkipJobs = SchemeJobTest;

class TablePageJob : public SkipJobs, public ::testing::WithParamInterface<unsigned long> {};

TEST_P(TablePageJob, ListWrittenIntoBlock0)
{
    const unsigned long id = GetParam();
    {
        FourSockets({{{}, {5, 9}, {12}, {1}}}, id == 0x35 ? Path::Cpu : Path::StateMachine);
        // The part offers 24 - 4 image blocks; the table block follows them.
        MakeImage(20);
        StartJob(id);
        ProgramAndVerify(21);
        for (int lane = 0; lane < 4; ++lane) {
            for (std::uint32_t k = 0; k < 20; ++k) ExpectImageBlockAt(lane, k, NthGood(lane, 1, k));
            // The table page: signature, 0x00, 0xFF 0xFF, the count and the
            // list, low byte first, then 0xFF up to the end of the spare area.
            std::vector<std::uint8_t> want(kPageBytes, 0xFF);
            const std::string sig = id == 0x35 ? "NAND128MMODE4" : "NAND002GMODE5";
            std::copy(sig.begin(), sig.end(), want.begin());
            want[13] = 0x00;
            const auto& bad = m_bad[static_cast<std::size_t>(lane)];
            want[16] = static_cast<std::uint8_t>(bad.size() + 1);
            want[17] = want[18] = 0x00;
            std::size_t at = id == 0x35 ? 19 : 20;
            if (id == 0x48) want[19] = 0x00;
            for (std::uint32_t b : bad) {
                want[at++] = static_cast<std::uint8_t>(b);
                want[at++] = static_cast<std::uint8_t>(b >> 8);
            }
            for (std::uint32_t p = 0; p < kPages; ++p)
                EXPECT_TRUE(PageHolds(lane, Row(0, p), want.data())) << "lane " << lane << " table page " << p;
        }
        engine->PowerDown();
    }
}

// Mode4 on the CPU path, Mode5 on the state-machine path.
INSTANTIATE_TEST_SUITE_P(Schemes, TablePageJob, ::testing::Values(0x35ul, 0x48ul),
                         [](const ::testing::TestParamInfo<unsigned long>& i) {
                             return i.param == 0x35 ? "mode4" : "mode5";
                         });

TEST_F(SkipJobs, ZoneSkipCrossesIntoTheSecondZone)
{
    // Two pages per block keep a thousand-block image small.
    FourSockets({{{}, {3, 1030}, {999, 1000, 1001}, {1024}}}, Path::StateMachine, 1100, 2, 8);
    MakeImage(1010);
    StartJob(0x36);
    ProgramAndVerify(1010);
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t k : {0u, 998u, 999u}) ExpectImageBlockAt(lane, k, NthGood(lane, 0, k));
        for (std::uint32_t k : {1000u, 1005u, 1009u}) ExpectImageBlockAt(lane, k, NthGood(lane, 1024, k - 1000));
    }
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
}

TEST_F(SkipJobs, SpecialMarkSchemeFindsBlocksMarkedInItsWords)
{
    // The factory marks of these devices sit in spare bytes 0, 5 and 6.
    Devices(kBlocks, kPages, 4);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2}, {}, {7, 8}, {}}};
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t b : bad[lane])
            for (std::int64_t col : {4096, 4101, 4102}) Dev(lane).MarkFactoryBad(b, 0, col, 0x00);
        m_bad[static_cast<std::size_t>(lane)] = bad[lane];
    }
    UsePath(Path::StateMachine);
    MakeImage(10);
    host.SetSetting("Bad Block Marker Offset", 6);
    StartJob(0x3C);
    ProgramAndVerify(10);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 10);
    engine->PowerDown();
}

TEST_F(SkipJobs, Block0OnlyProgramsBlock0Alone)
{
    FourSockets({{{}, {4}, {}, {1, 2}}});
    MakeImage(10);
    StartJob(0xD1);
    ProgramAndVerify(10);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    engine->PowerDown();
}

class RequiredGoodJob : public SkipJobs, public ::testing::WithParamInterface<unsigned long> {};

TEST_P(RequiredGoodJob, RefusesThisPartsSpareArea)
{
    // 224 spare bytes: these schemes are for 64-word spare areas only.
    const unsigned long id = GetParam();
    {
        FourSockets({{{}, {}, {}, {}}});
        MakeImage(4);
        host.SetSetting("Required good block area: Start block", 2);
        host.SetSetting("Required good block area: Number of blocks", 2);
        host.SetSetting("Bad block handling type", id);
        engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, 0, 0, 0, 0, 0, false);
        engine->ProgApiPtrSet(&host);
        const sim::HostError e = ExpectError([&] { engine->Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Only Large page devices supportted by this BBM now");
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, RequiredGoodJob, ::testing::Values(0x58ul, 0x5Eul),
                         [](const ::testing::TestParamInfo<unsigned long>& i) {
                             return i.param == 0x58 ? "mirowen" : "rgb";
                         });

}  // namespace
}  // namespace enginetest
