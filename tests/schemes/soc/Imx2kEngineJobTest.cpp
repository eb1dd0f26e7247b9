// "Skip_iMX51_2Kpage" through the real engine on four sockets of 2048 +
// 64-byte test devices, on the CPU and state-machine paths: the partition's
// data on the skip layout, each socket's table pages on its two top blocks
// byte for byte, the rest of the device erased, and the image read back;
// a socket whose top block is bad leaves the job at power-up and the
// others are programmed.
#include <gtest/gtest.h>

#include <algorithm>

#include "Imx2kTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using imx2ktest::Bytes;

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 16;
constexpr std::uint32_t kMaxBad = 4;
constexpr unsigned long kBlockMain = kPages * 2048ul;
// Data in blocks 0 .. 9, the reserve 10 and 11; nothing may reach
// logical N - B - 2 = 18.
constexpr std::uint32_t kData = 10;

class Imx2kJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    void Start(const std::array<std::vector<std::uint32_t>, 4>& bad, bool expectClean = true)
    {
        sim::DeviceShape shape = sim::LargePage2KShape(kBlocks);
        shape.pagesPerBlock = kPages;
        shape.maxBadBlocks = kMaxBad;
        TestDevices(shape);
        for (int lane = 0; lane < 4; ++lane) Bad(lane, bad[static_cast<std::size_t>(lane)]);
        UsePath(GetParam().path);
        MakeImage(kBlocks, 0xC5);
        for (const auto& [name, value] :
             imx2ktest::PartSettings({imx2ktest::InBytes(0, 11, kData, kBlockMain)}))
            host.SetSetting(name, value);
        if (expectClean) {
            StartJob(imx2ktest::kId);
            return;
        }
        host.SetSetting("Bad block handling type", imx2ktest::kId);
        engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, 0, 0, 0, 0, 0, false);
        engine->ProgApiPtrSet(&host);
        PowerUp();
    }

    void ProgramAndVerifyDevice()
    {
        EXPECT_EQ(engine->Erase(), 0);
        ProgramAndVerify(kBlocks);
    }

    // Data on the skip layout, the tables on top, every other block erased.
    void ExpectDevice(int lane)
    {
        const auto& bad = m_bad[static_cast<std::size_t>(lane)];
        std::vector<bool> used(kBlocks, false);
        for (std::uint32_t k = 0; k < kData; ++k) {
            ExpectImageBlockAt(lane, k, NthGood(lane, 0, k));
            used[NthGood(lane, 0, k)] = true;
        }
        for (std::uint32_t b : {kBlocks - 2, kBlocks - 1}) {
            const Bytes table = imx2ktest::TablePage(b == kBlocks - 1, bad, kBlocks);
            EXPECT_TRUE(PageHolds(lane, Row(b, 0), table.data())) << "lane " << lane << " block " << b;
            for (std::uint32_t p = 1; p < kPages; ++p)
                EXPECT_TRUE(PageHolds(lane, Row(b, p), ImagePage(b, p))) << "lane " << lane << " block " << b;
            used[b] = true;
        }
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
            if (used[b] || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b;
        }
    }
};

TEST_P(Imx2kJob, DataOnTheSkipLayoutAndEachSocketsTablesOnTop)
{
    Start({{{}, {5, 6, 7}, {1, 12, 13, 14}, {3}}});
    ProgramAndVerifyDevice();
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) ExpectDevice(lane);
    // Lane 1's table: blocks 5, 6 and 7 bad in byte 1.
    EXPECT_EQ(Dev(1).Page(Row(kBlocks - 1, 0))[1] & 0xFF, 0x03);

    const Bytes back = ReadAll(kBlocks);
    for (std::uint32_t k : {0u, 4u, kData - 1, kBlocks - 2, kBlocks - 1})
        for (std::uint32_t p = 1; p < kPages; ++p)
            EXPECT_TRUE(std::equal(ImagePage(k, p), ImagePage(k, p) + m_pageBytes,
                                   back.begin() + (static_cast<std::ptrdiff_t>(k) * kPages + p) * m_pageBytes))
                << "block " << k << " page " << p;
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

TEST_P(Imx2kJob, ASocketWhoseTopBlockIsBadLeavesTheJob)
{
    Start({{{}, {kBlocks - 1}, {2}, {}}}, false);
    EXPECT_TRUE(LogHas("Bad block table block 23 is bad on Skt3"));
    ExpectOneReport(6, 0x2, 0);
    ProgramAndVerifyDevice();
    EXPECT_EQ(host.FailReports().size(), 1u);
    for (int lane : {0, 2, 3}) ExpectDevice(lane);
    for (std::uint32_t b = 0; b + 1 < kBlocks; ++b) EXPECT_TRUE(BlockErased(1, b)) << "block " << b;
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, Imx2kJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
