// "MTK Android Nand Writer 6516" and "QXW NAND Training" through the real
// engine on four simulated sockets, on the state machine and on
// Quickstride: the 6516 table block on every device's last block with only
// the mapped blocks erased, and QXW's bad user blocks on their
// replacement blocks with both table blocks written; expectations worked
// out here from the bad-block lists.
#include "MtkTestUtil.h"
#include "QxwTestUtil.h"
#include "MtkJobTest.h"

namespace enginetest {
namespace {

using mtktest::Bytes;

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 16;

class MtkTableEngineJob : public MtkJobTest {
protected:
    void Start(const std::array<std::vector<std::uint32_t>, 4>& bad, unsigned long scheme)
    {
        JobDevices(bad, kBlocks, kPages, 3);
        MakeImage(kBlocks);
        StartJob(scheme);
    }
};

TEST_P(MtkTableEngineJob, Mtk6516TableOnEveryLastBlock)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3}, {5, 10}, {}, {1, 2}}};
    host.SetSetting("BB: mark position", 0x0FFFFFFF);
    Start(bad, 0xee);
    ASSERT_TRUE(engine);
    // 21 data blocks and the table block.
    EraseProgramVerify(22);
    Bytes mark(kPageBytes, 0xFF);
    const char text[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
    std::copy(text, text + sizeof text, mark.begin());
    mark[4096 + 48] = 0x00;
    for (int lane = 0; lane < 4; ++lane) {
        const auto& b = bad[static_cast<std::size_t>(lane)];
        for (std::uint32_t k = 0; k < 21; ++k) ExpectImageBlockAt(lane, k, NthGood(lane, 0, k));
        Bytes list(kPageBytes, 0x00);
        for (std::size_t i = 0; i < b.size(); ++i) list[4 * i + 3] = static_cast<std::uint8_t>(b[i]);
        for (std::uint32_t p = 0; p < kPages; ++p) {
            const bool isMark = p == 0 || p == 1 || p == 14 || p == 12;
            const Bytes want = p == 15 ? list : isMark ? mark : Bytes(kPageBytes, 0xFF);
            EXPECT_TRUE(PageHolds(lane, Row(23, p), want.data())) << "lane " << lane << " page " << p;
        }
        // Only the mapped blocks were erased.
        EXPECT_EQ(Dev(lane).erases, 22u) << "lane " << lane;
    }
}

TEST_P(MtkTableEngineJob, QxwReplacementsAndBothTableBlocks)
{
    // S = 4: replacement area 18 ... 21, table blocks 22 and 23, 18 user
    // blocks. Lane 1's replacement 19 is bad; lane 2's top block is bad.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3}, {5, 12, 19}, {23}, {}}};
    for (const auto& [name, value] : qxwtest::Settings(4, 3)) host.SetSetting(name, value);
    Start(bad, qxwtest::kQxw);
    ASSERT_TRUE(engine);
    EraseProgramVerify(kBlocks);
    for (int lane = 0; lane < 4; ++lane) {
        const qxwtest::LaneRef l(kBlocks, 4, 3, bad[static_cast<std::size_t>(lane)]);
        std::vector<bool> used(kBlocks, false);
        for (std::uint32_t k = 0; k < 18; ++k) {
            ExpectImageBlockAt(lane, k, l.Phys(k));
            used[l.Phys(k)] = true;
        }
        for (auto [logical, phys] : {std::pair{23u, l.t0}, std::pair{22u, l.t1}}) {
            used[phys] = true;
            for (std::uint32_t p = 0; p < kPages; ++p) {
                const Bytes want = qxwtest::TablePage(Page(logical, p), l, p, 4096, 4096, false);
                EXPECT_TRUE(PageHolds(lane, Row(phys, p), want.data()))
                    << "lane " << lane << " table block " << phys << " page " << p;
            }
        }
        for (std::uint32_t x = 0; x < kBlocks; ++x)
            if (!used[x] && !skiptest::Contains(bad[static_cast<std::size_t>(lane)], x)) {
                EXPECT_TRUE(BlockErased(lane, x)) << "lane " << lane << " block " << x;
            }
    }
    EXPECT_EQ(qxwtest::LaneRef(kBlocks, 4, 3, bad[1]).Phys(5), 18u);
    EXPECT_EQ(qxwtest::LaneRef(kBlocks, 4, 3, bad[1]).Phys(12), 20u);
}

INSTANTIATE_TEST_SUITE_P(Paths, MtkTableEngineJob, ::testing::ValuesIn(kMtkJobPaths), MtkJobPathName);

}  // namespace
}  // namespace enginetest
