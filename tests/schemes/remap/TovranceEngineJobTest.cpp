// "TOVRANCE" through the real engine on four simulated sockets, on the CPU
// and state-machine paths: a 1024-block device, its reserve of 20 blocks
// below the two map blocks, the image one to one elsewhere.
#include <algorithm>

#include "SchemeJobTest.h"

namespace enginetest {
namespace {

class TovranceEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(TovranceEngineJob, ReplacementsAndMapPages)
{
    constexpr std::uint32_t kBlocks = 1024;
    constexpr std::uint32_t kRbaStart = 1002;
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{100}, {}, {7, 1021}, {}}};
    FourSockets(bad, GetParam().path, kBlocks, 2, 20);
    nand.dwImgBlocks = kBlocks;
    MakeImage(kBlocks);
    StartJob(0xDA);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    // Lane 0: 100 on 1021; lane 2: 7 on 1020 past the bad 1021.
    const std::uint32_t moved[4][2] = {{100, 1021}, {0, 0}, {7, 1020}, {0, 0}};
    for (int lane = 0; lane < 4; ++lane) {
        const auto& lb = bad[static_cast<std::size_t>(lane)];
        for (std::uint32_t k = 0; k < kRbaStart; ++k) {
            if (std::find(lb.begin(), lb.end(), k) != lb.end()) continue;
            ExpectImageBlockAt(lane, k, k);
        }
        if (moved[lane][1]) ExpectImageBlockAt(lane, moved[lane][0], moved[lane][1]);
        for (std::uint32_t b = kRbaStart; b < kBlocks - 2; ++b)
            if (b != moved[lane][1] && std::find(lb.begin(), lb.end(), b) == lb.end()) {
                EXPECT_TRUE(BlockErased(lane, b)) << lane << " " << b;
            }
        // The map page's head in both top blocks, the image's page 1 after it.
        for (std::uint32_t b : {kBlocks - 2, kBlocks - 1}) {
            EXPECT_TRUE(PageHolds(lane, Row(b, 1), ImagePage(b, 1))) << lane << " " << b;
        }
    }
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, TovranceEngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
