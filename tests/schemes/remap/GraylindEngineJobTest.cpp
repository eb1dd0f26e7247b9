// "Graylind Bad Block Management" through the real engine on four
// simulated sockets of this part (eight pages a block): the three
// partitions skip-mapped with their gaps left erased, each lane's system
// block in block 0, and the read-back, on the CPU and state-machine paths.
#include "GraylindTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using graylindtest::Bytes;

constexpr unsigned long kGraylind = 0x76;
constexpr std::uint32_t kBlocks = 1040, kPages = 8, kMaxBad = 4;
constexpr std::uint32_t kImage = 1036;   // logical 1024 .. 1035 in data 2
constexpr std::uint32_t kBoot = 6, kData1 = 3, kData2 = 4;

class GraylindEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(GraylindEngineJob, PartitionsSystemBlockAndReadBack)
{
    FourSockets({{{}, {2, 385}, {1024, 1026}, {200, 1035}}}, GetParam().path, kBlocks, kPages, kMaxBad);
    host.SetSetting("Graylind_Skip: Boot and DMSS Size (in blocks)", kBoot);
    host.SetSetting("Graylind_Skip: Data 1 Size (in blocks)", kData1);
    host.SetSetting("Graylind_Skip: Data 2 Size (in blocks)", kData2);
    nand.dwImgBlocks = kImage;
    MakeImage(kImage);
    StartJob(kGraylind);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kImage);
    EXPECT_TRUE(host.FailReports().empty());

    struct Lane {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> map;   // programmed logical -> physical
        std::array<std::vector<std::uint32_t>, 3> drives;
    };
    auto identity = [](std::vector<std::uint32_t> ks) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> m;
        for (std::uint32_t k : ks) m.push_back({k, k});
        return m;
    };
    const std::vector<std::uint32_t> programmed = {1, 2, 3, 4, 5, 384, 385, 386, 1024, 1025, 1026, 1027};
    const Lane want[4] = {
        {identity(programmed), {}},
        {{{1, 1}, {2, 3}, {5, 6}, {384, 384}, {385, 386}, {386, 387}, {1024, 1024}, {1027, 1027}}, {{{2}, {385}, {}}}},
        // 1024 is listed with drive 1, as the device software counts it.
        {{{5, 5}, {384, 384}, {1024, 1025}, {1025, 1027}, {1027, 1029}}, {{{}, {1024}, {1026}}}},
        // 200 lies in the boot partition's gap: neither passed nor listed;
        // data 2's walk runs over the whole image, past its programmed
        // blocks, and lists 1035.
        {identity(programmed), {{{}, {}, {1035}}}},
    };
    for (int lane = 0; lane < 4; ++lane) {
        const Lane& l = want[lane];
        const Bytes sys = graylindtest::SystemImage(l.drives);
        for (std::uint32_t p = 0; p < kPages; ++p)
            EXPECT_TRUE(PageHolds(lane, Row(0, p), graylindtest::SystemPage(sys, p, kPageBytes).data()))
                << "lane " << lane << " page " << p;
        for (const auto& [k, phys] : l.map) ExpectImageBlockAt(lane, k, phys);
        for (std::uint32_t gap : {10u, 383u, 390u, 1023u})
            EXPECT_TRUE(BlockErased(lane, gap)) << "lane " << lane << " block " << gap;
    }
    EXPECT_TRUE(BlockErased(1, 1030));

    // Read-back: the mapped blocks and block 0's pages as the devices hold
    // them; the gaps are not read.
    const std::vector<std::uint8_t> read = ReadAll(kImage);
    for (std::uint32_t p = 0; p < kPages; ++p)
        EXPECT_TRUE(PageHolds(0, Row(0, p), WindowPage(read, 0, p))) << p;
    for (std::uint32_t k : {1u, 5u, 386u, 1027u})
        for (std::uint32_t p = 0; p < kPages; ++p)
            EXPECT_EQ(std::memcmp(WindowPage(read, k, p), ImagePage(k, p), kPageBytes), 0) << k << " " << p;
    for (std::uint32_t gap : {kBoot, 300u, 384 + kData1, 1000u}) {
        const std::uint8_t* at = WindowPage(read, gap, 0);
        EXPECT_TRUE(std::all_of(at, at + kPageBytes, [](std::uint8_t b) { return b == 0; })) << "gap " << gap;
    }
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, GraylindEngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
