// "Multiple Partition Uboot" in whole jobs through the engine on four
// simulated sockets of this part's page, on the CPU and state-machine
// paths: the partition's data on each socket's good blocks, each socket's
// own table pages in the last two blocks, verify and read passing.
#include "PartitionTestUtil.h"
#include "SchemeJobTest.h"
#include "UbootTablePage.h"

namespace enginetest {
namespace {

using parttest::Part;

const Part kPart = {1, 15, 8};

class UbootJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    void Settings()
    {
        for (const auto& [name, value] : parttest::QmpSettings({kPart})) host.SetSetting(name, value);
        // On this part's page the table's pattern lies on the factory-mark
        // byte (the first spare byte): the data-file mark check would stop
        // the job, and the rescan would take the table blocks for bad ones.
        host.SetSetting("Check BB Marker In DataFile", 0);
    }
};

// The table's pattern on the factory-mark byte stops the job while the
// data-file mark check is on.
TEST_P(UbootJob, MarkCheckRefusesTheTablePattern)
{
    FourSockets({}, GetParam().path);
    MakeImage(kJobBlocks);
    for (const auto& [name, value] : parttest::QmpSettings({kPart})) host.SetSetting(name, value);
    StartJob(parttest::kUboot);
    const sim::HostError e = testsupport::HostErrorOf([&] {
        ImagePageInfo w = Window(0, kJobBlocks);
        engine->Program(w);
    });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text.rfind("m_DataWidth = 8, ", 0), 0u) << e.text;
    // The mirror, on the lower block, comes first.
    EXPECT_TRUE(LogHas("Datafile has invalid bad block mark: blk=22, page=0\n"));
}

TEST_P(UbootJob, DataAndTablesOnEverySocket)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {3}, {10, 11}, {19}}};
    FourSockets(bad, GetParam().path);
    MakeImage(kJobBlocks);
    Settings();
    StartJob(parttest::kUboot);
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    const schemetest::Geometry g{kJobBlocks, kJobPages, 4096, 224, 8, 4};
    const std::vector<std::uint8_t> erased(kPageBytes, 0xFF);
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t k = kPart.start; k < kPart.start + kPart.length; ++k)
            ExpectImageBlockAt(lane, k, NthGood(lane, kPart.start, k - kPart.start));
        const auto main = parttest::ExpectedUbootTablePage(g, true, bad[static_cast<std::size_t>(lane)]);
        const auto mirror = parttest::ExpectedUbootTablePage(g, false, bad[static_cast<std::size_t>(lane)]);
        EXPECT_TRUE(PageHolds(lane, Row(kJobBlocks - 1, 0), main.data())) << "lane " << lane;
        EXPECT_TRUE(PageHolds(lane, Row(kJobBlocks - 2, 0), mirror.data())) << "lane " << lane;
        for (std::uint32_t p = 1; p < kJobPages; ++p) {
            EXPECT_TRUE(PageHolds(lane, Row(kJobBlocks - 1, p), erased.data())) << "lane " << lane << " page " << p;
            EXPECT_TRUE(PageHolds(lane, Row(kJobBlocks - 2, p), erased.data())) << "lane " << lane << " page " << p;
        }
        // Outside the data and the tables nothing is programmed.
        EXPECT_TRUE(BlockErased(lane, 20)) << lane;
        EXPECT_TRUE(BlockErased(lane, 21)) << lane;
    }
    const std::vector<std::uint8_t> read = ReadAll(kJobBlocks);
    for (std::uint32_t k = kPart.start; k < kPart.start + kPart.length; ++k)
        for (std::uint32_t page = 0; page < m_pages; ++page)
            ASSERT_EQ(std::memcmp(WindowPage(read, k, page), ImagePage(k, page), kPageBytes), 0)
                << "logical " << k << " page " << page;
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

// A bad block in the table area fails only that socket, with operation 7.
TEST_P(UbootJob, BadBlockInTableAreaFailsItsSocket)
{
    FourSockets({{{}, {}, {21}, {}}}, GetParam().path);
    MakeImage(kJobBlocks);
    Settings();
    // The job started as StartJob does, this socket's report expected.
    host.SetSetting("Bad block handling type", parttest::kUboot);
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, 0, 0, 0, 0, 0, false);
    engine->ProgApiPtrSet(&host);
    PowerUp();
    ExpectOneReport(7, 0x4, 0);
    EXPECT_TRUE(LogHas("Device failed due to bad block in table area: skt:2 blkNum:21"));
    ProgramAndVerify(kJobBlocks);
    for (int lane : {0, 1, 3})
        for (std::uint32_t k = kPart.start; k < kPart.start + kPart.length; ++k) ExpectImageBlockAt(lane, k, k);
    EXPECT_TRUE(BlockErased(2, kPart.start));
}

INSTANTIATE_TEST_SUITE_P(Paths, UbootJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
