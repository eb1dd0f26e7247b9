// "Skip OstravelOne" through the real engine on four simulated sockets: the
// list page in page 15 of block 0 of every device, the image around it.
#include "OstravelOneReference.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

constexpr unsigned long kOstravelOne = 0x27;
constexpr std::uint32_t kImageBlocks = 12;

class OstravelOneJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(OstravelOneJob, ListPagesOnEveryDevice)
{
    FourSockets({{{1, 3}, {}, {6, 7, 8, 19}, {11}}}, GetParam().path);
    MakeImage(kImageBlocks);
    StartJob(kOstravelOne);
    ProgramAndVerify(kImageBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    ExpectListPageAmidImage(kImageBlocks, 15, [this](int lane) {
        return ostravelref::ExpectedListPage(kMarkColumn, kPageBytes, m_bad[static_cast<std::size_t>(lane)]);
    });
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, OstravelOneJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
