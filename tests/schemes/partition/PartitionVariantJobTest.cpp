// Whole jobs of the partition variants through the engine on four
// simulated sockets: v2.1 with a data offset, the main-area bad-block mark
// of "QMP with Special BB Mark" found by the engine's page check, and the
// XOR window on this part's 2048 blocks (the device model keeps only the
// pages written).
#include "SchemeJobTest.h"
#include "VariantTestUtil.h"

namespace enginetest {
namespace {

using parttest::Part;

class VariantJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    void Set(const parttest::Settings& s)
    {
        for (const auto& [name, value] : s) host.SetSetting(name, value);
    }

    // Every good block of a lane outside `holds` (and not bad) is erased.
    void ExpectRestErased(int lane, const std::vector<bool>& holds, const std::vector<std::uint32_t>& bad)
    {
        for (std::uint32_t b = 0; b < holds.size(); ++b) {
            if (holds[b] || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b << " must stay erased";
        }
    }
};

TEST_P(VariantJob, Qmp21DataAfterAOneBlockHeader)
{
    // Data of partition 0 are image blocks 1..8, of partition 1 11..19.
    const std::vector<Part> parts = {{0, 9, 8}, {10, 19, 9}};
    FourSockets({{{3}, {12}, {}, {5, 15}}}, GetParam().path);
    MakeImage(kJobBlocks);
    Set(parttest::Qmp21Settings(parts, 2, static_cast<unsigned long>(kPageBytes) * kJobPages));
    StartJob(parttest::kQmp21);
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<bool> holds(kJobBlocks, false);
        for (const Part& p : parts)
            for (std::uint32_t j = 0; j < p.length; ++j) {
                const std::uint32_t phys = NthGood(lane, p.start, j);
                ExpectImageBlockAt(lane, p.start + 1 + j, phys);
                holds[phys] = true;
            }
        ExpectRestErased(lane, holds, m_bad[static_cast<std::size_t>(lane)]);
    }
    const std::vector<std::uint8_t> read = ReadAll(kJobBlocks);
    for (std::uint32_t k : {1u, 8u, 11u, 19u})
        for (std::uint32_t page = 0; page < m_pages; ++page)
            ASSERT_EQ(std::memcmp(WindowPage(read, k, page), ImagePage(k, page), kPageBytes), 0) << k << " " << page;
    engine->PowerDown();
}

TEST_P(VariantJob, SpecialMarkInTheMainAreaIsSkipped)
{
    const std::vector<Part> parts = {{0, 7, 5}, {10, 17, 6}};
    FourSockets({{{}, {}, {}, {}}}, GetParam().path);
    // Main-area byte 0 of page 1 (the second page checked) on lane 1, of
    // page 0 on lane 3.
    Dev(1).MarkFactoryBad(2, 1, 0, 0x00);
    Dev(3).MarkFactoryBad(12, 0, 0, 0x5A);
    const std::array<std::vector<std::uint32_t>, 4> marked = {{{}, {2}, {}, {12}}};
    MakeImage(kJobBlocks);
    Set(parttest::QmpSettings(parts));
    host.SetSetting("bad block detection", 1);
    StartJob(parttest::kSpBbm);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[2], 0x2);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[12], 0x8);
    EXPECT_EQ(engine->m_PrimaryBadBlockInfo_p[3], 0x0);
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane)
        for (const Part& p : parts)
            for (std::uint32_t j = 0; j < p.length; ++j)
                ExpectImageBlockAt(lane, p.start + j,
                    testsupport::NthGoodFrom(marked[static_cast<std::size_t>(lane)], p.start, j));
    engine->PowerDown();
}

TEST_P(VariantJob, XorWindowOnTheWholePart)
{
    // This part's 2048 blocks of 64 pages: window number k is block k XOR 0x7F0.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{0x7F1}, {0x7F9}, {}, {0x7F4, 0x7FB}}};
    const std::vector<Part> parts = {{0, 4, 3}, {6, 9, 3}};
    FourSockets(bad, GetParam().path, 2048, 64, 4);
    MakeImage(10);
    Set(parttest::QmpSettings(parts));
    StartJob(parttest::kXor);
    ProgramAndVerify(10);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<std::uint32_t> window;
        for (std::uint32_t b : bad[static_cast<std::size_t>(lane)]) window.push_back(b ^ 0x7F0u);
        for (const Part& p : parts)
            for (std::uint32_t j = 0; j < p.length; ++j)
                ExpectImageBlockAt(lane, p.start + j, testsupport::NthGoodFrom(window, p.start, j) ^ 0x7F0u);
        // The low blocks stay erased: no data lands there.
        for (std::uint32_t b : {0u, 9u, 0x7E0u}) EXPECT_TRUE(BlockErased(lane, b)) << lane << " " << b;
    }
    const std::vector<std::uint8_t> read = ReadAll(10);
    for (std::uint32_t k : {0u, 2u, 6u, 8u})
        ASSERT_EQ(std::memcmp(WindowPage(read, k, 63), ImagePage(k, 63), kPageBytes), 0) << k;
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, VariantJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
