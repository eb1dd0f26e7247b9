// "Skip OstravelOne" through the real engine on four simulated sockets: the
// list page in page 15 of block 0 of every device, the image around it.
#include "OpsFixture.h"
#include "OstravelOneReference.h"

namespace enginetest {
namespace {

constexpr unsigned long kOstravelOne = 0x27;
constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 16;
constexpr std::uint32_t kImageBlocks = 12;

class OstravelOneJob : public OpsTest, public ::testing::WithParamInterface<Path> {};

TEST_P(OstravelOneJob, ListPagesOnEveryDevice)
{
    Devices(kBlocks, kPages, 4);
    Bad(0, {1, 3});
    Bad(2, {6, 7, 8, 19});
    Bad(3, {11});
    UsePath(GetParam());
    MakeImage(kImageBlocks);
    StartJob(kOstravelOne);
    ImagePageInfo w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    w = Window(0, kImageBlocks);
    EXPECT_EQ(engine->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const ostravelref::Bytes list =
            ostravelref::ExpectedListPage(kMarkColumn, kPageBytes, m_bad[static_cast<std::size_t>(lane)]);
        EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, 0), 15), list.data())) << "lane " << lane;
        for (std::uint32_t k = 0; k < kImageBlocks; ++k)
            for (std::uint32_t p = 0; p < kPages; ++p) {
                if (k == 0 && p == 15) continue;
                EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, k), p), ImagePage(k, p)))
                    << "lane " << lane << " logical " << k << " page " << p;
            }
    }
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, OstravelOneJob, ::testing::Values(Path::Cpu, Path::StateMachine),
                         [](const ::testing::TestParamInfo<Path>& i) {
                             return i.param == Path::Cpu ? std::string("cpu") : std::string("state_machine");
                         });

}  // namespace
}  // namespace enginetest
