// The ZelFS layouts through the real engine on four simulated sockets, on
// the CPU and state-machine paths: replacements from the reserve's top,
// the map pages on the reserve's lowest good blocks, nothing on the
// reserve's other blocks.
#include <algorithm>

#include "SchemeJobTest.h"
#include "ZelfsTestUtil.h"

namespace enginetest {
namespace {

using zelfstest::Bytes;

class ZelfsEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    static constexpr std::uint32_t kBlocks = 24;
    static constexpr std::uint32_t kMaxBad = 4;

    void Run(unsigned long id, const std::array<std::vector<std::uint32_t>, 4>& bad)
    {
        FourSockets(bad, GetParam().path, kBlocks, 2, kMaxBad);
        nand.dwImgBlocks = kBlocks;
        MakeImage(kBlocks);
        StartJob(id);
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->Erase(), 0);
        ProgramAndVerify(kBlocks);
        EXPECT_TRUE(host.FailReports().empty());
    }

    void ExpectErased(int lane, std::uint32_t block) { EXPECT_TRUE(BlockErased(lane, block)) << lane << " " << block; }
};

TEST_P(ZelfsEngineJob, MapBlockLayout)
{
    // Reserve 18 .. 23; logical 18 and 19 carry copies 1 and 2.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{5}, {}, {18, 9, 23}, {}}};
    Run(0xD6, bad);
    for (int lane = 0; lane < 4; ++lane) {
        const auto& lb = bad[static_cast<std::size_t>(lane)];
        const zelfstest::Reserve want = zelfstest::WkReserve(kBlocks, kMaxBad, lb);
        for (std::uint32_t k = 0; k < 18; ++k) {
            const auto r = want.replacement.find(k);
            ExpectImageBlockAt(lane, k, r == want.replacement.end() ? k : r->second);
        }
        const Bytes copy1 = zelfstest::MapTablePage(kPageBytes, 1, 0, want.entries);
        const Bytes copy2 = zelfstest::MapTablePage(kPageBytes, 0, 0, want.entries);
        EXPECT_TRUE(PageHolds(lane, Row(want.mapBlocks[0], 0), copy1.data())) << lane;
        EXPECT_TRUE(PageHolds(lane, Row(want.mapBlocks[1], 0), copy2.data())) << lane;
        EXPECT_TRUE(PageHolds(lane, Row(want.mapBlocks[1], 1), ImagePage(19, 1))) << lane;
        for (std::uint32_t b = 18; b < kBlocks; ++b) {
            const bool used = b == want.mapBlocks[0] || b == want.mapBlocks[1] ||
                              std::any_of(want.replacement.begin(), want.replacement.end(),
                                          [&](const auto& r) { return r.second == b; });
            if (!used && !zelfstest::Listed(lb, b)) ExpectErased(lane, b);
        }
    }
    engine->PowerDown();
}

TEST_P(ZelfsEngineJob, SystemLayout)
{
    // E = 4 + 2 entries from block 18: map blocks the first two good ones,
    // logical 18 and 19; blocks 5 to 7 of the boot partition left out.
    host.SetSetting("ZelFS Version", 2);
    host.SetSetting("BootCode SizeBlock", 5);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2}, {}, {18, 9, 23}, {12, 13}}};
    Run(0xA3, bad);
    for (int lane = 0; lane < 4; ++lane) {
        const auto& lb = bad[static_cast<std::size_t>(lane)];
        const zelfstest::Reserve want = zelfstest::AdiReserve(kBlocks, kMaxBad, 2, lb);
        for (std::uint32_t k = 0; k < 5; ++k) ExpectImageBlockAt(lane, k, NthGood(lane, 0, k));
        for (std::uint32_t k = 8; k < 18; ++k) {
            const auto r = want.replacement.find(k);
            ExpectImageBlockAt(lane, k, r == want.replacement.end() ? k : r->second);
        }
        for (std::uint32_t j = 0; j < 2; ++j) {
            Bytes page = zelfstest::MapTablePage(kPageBytes, j, 0, want.entries);
            const Bytes code = zelfstest::WordCode(page.data(), 5);
            std::copy(code.begin(), code.end(), page.begin() + 4096 + 8);
            page[4096 + 14] = 0x00;
            EXPECT_TRUE(PageHolds(lane, Row(want.mapBlocks[j], 0), page.data())) << lane << " map " << j;
            EXPECT_TRUE(PageHolds(lane, Row(want.mapBlocks[j], 1), Bytes(kPageBytes, 0xFF).data())) << lane;
        }
        // Boot blocks past the boot code stay erased.
        ExpectErased(lane, NthGood(lane, 0, 5));
    }
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, ZelfsEngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
