// "Skip HCC EFFS" through the real engine on four simulated sockets: the
// list page lands in the last page of block 0 of every device, the image
// around it, and the job verifies.
#include "HccReference.h"
#include "OpsFixture.h"

namespace enginetest {
namespace {

constexpr unsigned long kHcc = 0xA6;
constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 14;

class HccJob : public OpsTest, public ::testing::WithParamInterface<Path> {};

TEST_P(HccJob, ListPagesOnEveryDevice)
{
    Devices(kBlocks, kPages, 4);
    Bad(1, {2});
    Bad(2, {5, 9, 17});
    Bad(3, {20, 23});
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    StartJob(kHcc);
    ImagePageInfo w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const hccref::Bytes list = hccref::ExpectedListPage(kPageBytes, m_bad[static_cast<std::size_t>(lane)]);
        EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, 0), kPages - 1), list.data())) << "lane " << lane;
        for (std::uint32_t k = 0; k < kImageBlocks; ++k)
            for (std::uint32_t p = 0; p < kPages; ++p) {
                if (k == 0 && p == kPages - 1) continue;
                EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, k), p), ImagePage(k, p)))
                    << "lane " << lane << " logical " << k << " page " << p;
            }
    }
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, HccJob, ::testing::Values(Path::Cpu, Path::StateMachine),
                         [](const ::testing::TestParamInfo<Path>& i) {
                             return i.param == Path::Cpu ? std::string("cpu") : std::string("state_machine");
                         });

}  // namespace
}  // namespace enginetest
