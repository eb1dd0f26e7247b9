// "Skip HCC EFFS" through the real engine on four simulated sockets: the
// list page lands in the last page of block 0 of every device, the image
// around it, and the job verifies.
#include "HccReference.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

constexpr unsigned long kHcc = 0xA6;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 14;

class HccJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(HccJob, ListPagesOnEveryDevice)
{
    FourSockets({{{}, {2}, {5, 9, 17}, {20, 23}}}, GetParam().path, kJobBlocks, kPages);
    MakeImage(kImageBlocks);
    StartJob(kHcc);
    ProgramAndVerify(kImageBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    ExpectListPageAmidImage(kImageBlocks, kPages - 1, [this](int lane) {
        return hccref::ExpectedListPage(kPageBytes, m_bad[static_cast<std::size_t>(lane)]);
    });
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, HccJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
