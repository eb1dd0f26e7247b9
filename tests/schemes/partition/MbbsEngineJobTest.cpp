// "Multi bad block scheme multi partition style" (0xF3) in whole jobs
// through the engine on four simulated sockets, on the CPU and
// state-machine paths: in-place, paired and skipped partitions, verify and
// read passing.
#include "PartitionTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

class MbbsJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(MbbsJob, EachRuleOnEverySocket)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2}, {9}, {17}, {}}};
    FourSockets(bad, GetParam().path);
    MakeImage(kJobBlocks);
    // Partition 0 in place (0 ... 5), 1 in pairs (6 ... 11), 2 skipped
    // (16 ... 23, six data blocks).
    const std::pair<const char*, unsigned long> parts[3][3] = {
        {{"Start", 0}, {"Length", 6}, {"Size", 6}},
        {{"Start", 6}, {"Length", 6}, {"Size", 6}},
        {{"Start", 16}, {"Length", 6}, {"Size", 8}},
    };
    for (int n = 0; n < 3; ++n)
        for (const auto& [field, v] : parts[n])
            host.SetSetting("ALG_MBBS: Partition " + std::to_string(n) + " " + field, v);
    StartJob(0xF3);
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const auto& b = bad[static_cast<std::size_t>(lane)];
        for (std::uint32_t k = 0; k < 6; ++k)
            if (!skiptest::Contains(b, k)) ExpectImageBlockAt(lane, k, k);
        for (std::uint32_t k = 6; k < 12; k += 2)
            if (!skiptest::Contains(b, k) && !skiptest::Contains(b, k + 1)) {
                ExpectImageBlockAt(lane, k, k);
                ExpectImageBlockAt(lane, k + 1, k + 1);
            }
        for (std::uint32_t k = 16; k < 22; ++k) ExpectImageBlockAt(lane, k, NthGood(lane, 16, k - 16));
    }
    EXPECT_TRUE(BlockErased(1, 8)) << "the pair of a bad block stays erased";
    EXPECT_TRUE(BlockErased(0, 12));
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, MbbsJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
