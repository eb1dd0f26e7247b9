// Power-up with the bad-block scan and the scheme protocol, power-down with
// the rescan, and the identification checks.
#include <algorithm>

#include "EngineFixture.h"

namespace enginetest {
namespace {

using PowerTest = EngineTest;

// Factory marks: lane 0 block 5; lane 1 blocks 5 and 100 (the latter on
// the second mark page); lane 2 none; lane 3 block 2047 on page 1.
void MarkFourSockets(sim::SimBoard& board)
{
    board.Device(0).MarkFactoryBad(5, 0);
    board.Device(1).MarkFactoryBad(5, 0);
    board.Device(1).MarkFactoryBad(100, 1);
    // Block 2047 is the last of the 2048 blocks, so a scan that stops one short misses it.
    board.Device(3).MarkFactoryBad(2047, 1, -1, 0x7F);
}

// Follows one set of factory marks through each place it must show up: the engine's table, the
// scheme's copy, the per-lane lists and the posted lines.
TEST_F(PowerTest, FourSocketsTableListsAndPostedLines)
{
    host.SetSetting("Bad block handling type", kTestSchemeId);
    MarkFourSockets(board);
    CreateDefault();
    PowerUp();

    // The table has one byte per block, with bit n standing for lane n. Block 5 is bad on lanes 0
    // and 1, giving 0x1 | 0x2 = 0x3; block 100 on lane 1 gives 0x2; block 2047 on lane 3 gives
    // 0x8.
    std::vector<unsigned char> expected(2048, 0);
    expected[5] = 0x3;
    expected[100] = 0x2;
    expected[2047] = 0x8;
    EXPECT_EQ(std::vector<unsigned char>(engine->m_PrimaryBadBlockInfo_p, engine->m_PrimaryBadBlockInfo_p + 2048),
              expected);
    EXPECT_EQ(SchemeLog().reported, expected) << "the scheme gets the same table";
    // The scheme's per-socket lists, in block order.
    const std::vector<std::vector<unsigned long>> lists = {{5}, {5, 100}, {}, {2047}};
    // The call returns the count and sets the pointer. For lane 2 the count is 0, so the range is
    // empty and the pointer is not read through.
    for (unsigned long lane = 0; lane < 4; ++lane) {
        unsigned long* table = nullptr;
        const unsigned long n = engine->m_bb_mgr_p->GetBadBlockTable(lane, &table);
        EXPECT_EQ(std::vector<unsigned long>(table, table + n), lists[lane]) << "lane " << lane;
    }
    // Posted lines use the socket number, 4 - lane, so lane 0 appears as Skt4 and lane 3 as Skt1.
    EXPECT_TRUE(LogHas("Skt4 bad blocks= < 1> 5,"));
    EXPECT_TRUE(LogHas("Skt3 bad blocks= < 2> 5, 100,"));
    EXPECT_TRUE(LogHas("Skt2 bad blocks= < 0>"));
    EXPECT_TRUE(LogHas("Skt1 bad blocks= < 1> 2047,"));
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(host.LanesInJob(), 0xFu);
    EXPECT_EQ(engine->m_InitialBadBlockInfo_p, nullptr) << "a scheme that marks nothing gets no copy";

    // Supplies in the record's order, the third one applying all.
    const auto& calls = host.Calls();
    // Gives the index of the first matching call; a call that was not recorded gets calls.size(),
    // which is above every real index.
    auto at = [&](const std::string& c) { return std::find(calls.begin(), calls.end(), c) - calls.begin(); };
    EXPECT_LT(at("Supply1Set(330,0)"), at("Supply3Set(300,0)"));
    EXPECT_LT(at("Supply3Set(300,0)"), at("Supply2Set(800,1)"));
    EXPECT_LT(at("ScanModeSet(0)"), at("ScanModeSet(1)"));

    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty()) << "nothing changed during the job";
    // Power-down zeroes the table but leaves it allocated, so it can still be read here.
    EXPECT_EQ(std::count(engine->m_PrimaryBadBlockInfo_p, engine->m_PrimaryBadBlockInfo_p + 2048, 0), 2048);
    EXPECT_EQ(SchemeLog().cleanups, 1);
}

// On an FPGA with the state machine the engine sets it up for the part at
// Initialize and power-up; the scan itself runs on the CPU path.
TEST_F(PowerTest, AcceleratedFpgaSetsUpTheStateMachine)
{
    board.Fpga().SetVersion(0xF110, 6);
    UseSmallDevices(16);
    // Lane 2 is bit 2, hence the 0x4 expected in the table below.
    Dev(2).MarkFactoryBad(9, 0);
    CreateCustom();
    PowerUp();
    EXPECT_TRUE(engine->m_nand_api_p->SpeedUpInstalled());
    EXPECT_EQ(engine->m_nand_api_p->m_ucDataWidth, 8);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[9], 0x4);
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

// Lane 2 answers 0xD3 as its second ID byte where the part has 0xDC. It must leave the job before
// the scan, while the other three lanes are scanned and mapped as usual.
TEST_F(PowerTest, IdMismatchDropsOnlyThatSocket)
{
    MarkFourSockets(board);
    Dev(2).id = {0x98, 0xD3, 0x90, 0x26, 0x76};
    Dev(2).MarkFactoryBad(7, 0);
    CreateDefault();
    PowerUp();

    ASSERT_EQ(host.FailReports().size(), 1u);
    EXPECT_EQ(host.FailReports()[0].op, 0);
    EXPECT_EQ(host.FailReports()[0].mask, 0x4u);
    EXPECT_EQ(host.FailReports()[0].address, 0u);
    // The report carries the expected byte, not the 0xD3 that was read.
    EXPECT_EQ(host.FailReports()[0].value, 0xDCu);
    EXPECT_TRUE(LogHas("StdNand::IDCheckLoop(): failed on socket(s): 2, "));
    // 0xF without bit 2 is 0xB.
    EXPECT_EQ(host.LanesInJob(), 0xBu);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[5], 0x3);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[7], 0x0) << "the dropped socket is not scanned";
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[2047], 0x8);
    EXPECT_TRUE(LogHas("Skt2 bad blocks= <disabled> "));
    EXPECT_TRUE(LogHas("Skt4 bad blocks= < 1> 5,"));
    EXPECT_TRUE(LogHas("Skt3 bad blocks= < 2> 5, 100,"));
    EXPECT_TRUE(LogHas("Skt1 bad blocks= < 1> 2047,"));
    // The skip scheme built its maps from those lists: logical block 5 moves
    // to physical 6 where block 5 is bad; logical 99 to 101 on lane 1 (5
    // and 100 skipped).
    unsigned long phys[4] = {};
    // Entry 2 of the result is not checked, since lane 2 is out of the job. Lane 3's only bad
    // block is 2047, so its low blocks map to themselves. On lane 1, logical 99 moves to 100 for
    // block 5, and on to 101 because 100 is bad too.
    unsigned long dieBlocks[4] = {};
    engine->BlockNumTranslate(5, phys, dieBlocks, nullptr);
    EXPECT_EQ(phys[0], 6u);
    EXPECT_EQ(phys[1], 6u);
    EXPECT_EQ(phys[3], 5u);
    engine->BlockNumTranslate(99, phys, dieBlocks, nullptr);
    EXPECT_EQ(phys[0], 100u);
    EXPECT_EQ(phys[1], 101u);
    EXPECT_EQ(phys[3], 99u);
    engine->PowerDown();
    EXPECT_EQ(host.FailReports().size(), 1u);
}

// The new marks are added after power-up, so only the rescan can see them. Three changed blocks on
// two lanes give one report, with mask 0x1 | 0x8 = 0x9, but one log line for each block.
TEST_F(PowerTest, PowerDownMismatchReportedOnceWithTheUnion)
{
    MarkFourSockets(board);
    CreateDefault();
    PowerUp();
    Dev(0).MarkFactoryBad(300, 0);
    Dev(0).MarkFactoryBad(302, 1);
    Dev(3).MarkFactoryBad(301, 0);
    host.SetSocketsInJob(0xD);   // lane 1 left the job: its changes do not count
    Dev(1).MarkFactoryBad(303, 0);
    engine->PowerDown();

    ASSERT_EQ(host.FailReports().size(), 1u);
    EXPECT_EQ(host.FailReports()[0].op, 6);
    EXPECT_EQ(host.FailReports()[0].mask, 0x9u);
    EXPECT_EQ(host.FailReports()[0].address, 0u);
    EXPECT_TRUE(LogHas("Inconsistent Bad Block Info: Block 300 was 0x0, now it's 0x1\n"));
    EXPECT_TRUE(LogHas("Inconsistent Bad Block Info: Block 301 was 0x0, now it's 0x8\n"));
    EXPECT_TRUE(LogHas("Inconsistent Bad Block Info: Block 302 was 0x0, now it's 0x1\n"));
    // A fourth line would mean that block 303 on lane 1 was counted.
    EXPECT_EQ(LogCount("Inconsistent Bad Block Info: "), 3);
    const auto& calls = host.Calls();
    EXPECT_EQ(calls.back(), "Supply3Set(0,1)");
}

// Block 12 is bad only by the scheme's list; the device has no mark there. The rescan has to add
// the list again, or the block would change from 0x1 to 0x0 and be reported.
TEST_F(PowerTest, MarkingModeOneCountsInBothScans)
{
    host.SetSetting("Bad block handling type", kTestSchemeId);
    SchemeConfig().markMode = 1;
    SchemeConfig().markBlocks[0] = {12};
    CreateDefault();
    PowerUp();
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[12], 0x1) << "the scheme's block counts as bad";
    ASSERT_NE(engine->m_InitialBadBlockInfo_p, nullptr);
    EXPECT_EQ(engine->m_InitialBadBlockInfo_p[12], 0x0);
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty()) << "the listed block counts in the rescan too";
    // The copy made at power-up is gone again, so the next power-up starts without one.
    EXPECT_EQ(engine->m_InitialBadBlockInfo_p, nullptr);

    // A second power-up without a power-down in between.
    engine->PowerUp();
    sim::HostError err = ExpectError([&] { engine->PowerUp(); });
    EXPECT_EQ(err.code, 553);
    EXPECT_EQ(err.text, "Memory Leak Detected");
}

// Lane 1's ID is wrong on purpose: if any ID were checked during power-up, a failure would be
// reported.
TEST_F(PowerTest, NoSafetyIdCheckReadsNoId)
{
    host.SetSetting("forcely close safety ID check", 1);
    Dev(1).id = {0x11, 0x22};
    CreateDefault();
    PowerUp();
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(LogCount("StdNand::IDCheckLoop"), 0);
    engine->PowerDown();
}

// The three extra values follow the first two ID bytes. Lane 1 differs only in the last one, 0x77
// against 0x76, so its device ID still passes and the failure comes from the extra check. Again
// the report holds the expected value.
TEST_F(PowerTest, IdCheckWithExtraIds)
{
    host.SetSetting("extra ID: check extra IDs", 3);
    host.SetSetting("extra ID: 1th ID value", 0x90);
    host.SetSetting("extra ID: 2th ID value", 0x26);
    host.SetSetting("extra ID: 3th ID value", 0x76);
    Dev(1).id = {0x98, 0xDC, 0x90, 0x26, 0x77};
    CreateDefault();
    PowerUp();
    host.ClearCalls();
    // The result is 1 while sockets remain in the job; the next test gets 0 when the last one
    // fails.
    EXPECT_EQ(engine->IDCheck(), 1);
    ASSERT_EQ(host.FailReports().size(), 1u);
    EXPECT_EQ(host.FailReports()[0].op, 0);
    EXPECT_EQ(host.FailReports()[0].mask, 0x2u);
    EXPECT_EQ(host.FailReports()[0].address, 0xED02u);
    EXPECT_EQ(host.FailReports()[0].value, 0x76u);
    engine->PowerDown();
}

// The last socket failing its device ID still ends with the device reset
// sequence (chip enables high, die 0).
TEST_F(PowerTest, IdCheckDeviceIdMismatchStillResets)
{
    CreateDefault();
    PowerUp();
    // With lane 0 as the only socket in the job, its failure leaves none.
    host.SetSocketsInJob(0x1);
    Dev(0).id = {0x98, 0xDA};
    EXPECT_EQ(engine->IDCheck(), 0);
    EXPECT_EQ(host.FailReports().back().value, 0xDCu);
    EXPECT_EQ(board.Reg(4) & 0xFu, 0xFu) << "the reset sequence leaves every chip enable high";
    // The right ID and all four sockets are put back so that power-down runs on a full job.
    Dev(0).id = {0x98, 0xDC};
    host.SetSocketsInJob(0xF);
    engine->PowerDown();
}

}  // namespace
}  // namespace enginetest
