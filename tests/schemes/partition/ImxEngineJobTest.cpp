// "Generic MPF NFC_IMX_ECC & BBT" in whole jobs through the engine on four
// simulated sockets, on the CPU and state-machine paths: the table
// pre-programmed on each socket's table block, the partitions' data, and a
// second power-up that learns the bad blocks from the tables.
#include "ImxTablePage.h"
#include "PartitionTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using parttest::Part;

// The last partition 12 ... 23 with 8 data blocks: blocks 20 ... 23 its
// reserve, the table on the highest good one.
const std::vector<Part> kParts = {{1, 10, 6}, {12, 23, 8}};

class ImxJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(ImxJob, TablesWrittenThenReadBack)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {3}, {23}, {14}}};
    FourSockets(bad, GetParam().path);
    MakeImage(kJobBlocks);
    // The table's template: page 0 of the image's last block.
    const std::size_t at = static_cast<std::size_t>(kJobBlocks - 1) * kJobPages * kPageBytes;
    std::copy(parttest::kImxTag.begin(), parttest::kImxTag.end(), m_image.begin() + static_cast<std::ptrdiff_t>(at));
    host.SetImage(m_image, kPageBytes, kJobPages);
    for (const auto& [name, value] : parttest::QmpSettings(kParts)) host.SetSetting(name, value);
    host.SetSetting("bad block detection", 2);
    host.SetSetting("Debug Messages in Eventlog", 2);
    StartJob(parttest::kImx);
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());

    const schemetest::Geometry g{kJobBlocks, kJobPages, 4096, 224, 8, 4};
    const std::vector<std::uint8_t> tmpl(ImagePage(kJobBlocks - 1, 0), ImagePage(kJobBlocks - 1, 0) + kPageBytes);
    const std::uint32_t target[4] = {23, 23, 22, 23};
    for (int lane = 0; lane < 4; ++lane) {
        const auto page = parttest::ExpectedImxTablePage(g, tmpl, bad[static_cast<std::size_t>(lane)]);
        EXPECT_TRUE(PageHolds(lane, Row(target[lane], 0), page.data())) << "lane " << lane;
        for (std::uint32_t p = 1; p < kJobPages; ++p)
            EXPECT_TRUE(PageHolds(lane, Row(target[lane], p), ImagePage(kJobBlocks - 1, p))) << lane << " " << p;
        for (std::uint32_t k = 1; k < 7; ++k) ExpectImageBlockAt(lane, k, NthGood(lane, 1, k - 1));
        for (std::uint32_t k = 12; k < 20; ++k)
            if (k != 14 || lane != 3) ExpectImageBlockAt(lane, k, k);
    }
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty()) << "the rescan finds the same bad blocks in the tables";

    // The next job's power-up reads every socket's table.
    PowerUp();
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_TRUE(LogHas("BB-Signature found in device: 2  block: 22  index: 2"));
    EXPECT_TRUE(LogHas("BB-Signature found in device: 1  block: 23  index: 3"));
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, ImxJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
