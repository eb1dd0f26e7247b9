// The skip rule: its worked cases, a reference count of good blocks over
// random lists, and the two ways a run past the device is treated.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "BBMgr_Skip.h"
#include "SchemeHarness.h"
#include "SkipRule.h"
#include "TestSupport.h"

namespace {

std::vector<BB_LIST_ENTRY> List(std::vector<std::uint32_t> blocks)
{
    std::vector<BB_LIST_ENTRY> l;
    for (auto b : blocks) l.push_back({b, 0});
    return l;
}

struct RuleCase {
    std::vector<std::uint32_t> bad;
    std::uint32_t start;
    std::uint32_t logical;
    std::uint32_t physical;
};

TEST(SkipRule, WorkedCases)
{
    const RuleCase cases[] = {
        {{3, 4, 10}, 0, 0, 0},  {{3, 4, 10}, 0, 2, 2},  {{3, 4, 10}, 0, 3, 5},
        {{3, 4, 10}, 0, 7, 9},  {{3, 4, 10}, 0, 8, 11}, {{3, 4, 10}, 4, 4, 5},
        {{3, 4, 10}, 4, 5, 6},  {{10, 4, 3}, 0, 3, 5},  {{10, 4, 3}, 0, 8, 11},
        {{10, 4, 3}, 4, 4, 5},  {{}, 0, 7, 7},          {{0, 1, 2}, 0, 0, 3},
    };
    for (const auto& c : cases) {
        auto l = List(c.bad);
        EXPECT_EQ(SkipRuleTranslate(l.data(), static_cast<std::uint32_t>(l.size()), c.logical, c.start), c.physical)
            << "start " << c.start << " logical " << c.logical;
    }
}

TEST(SkipRule, MatchesGoodBlockCountOnRandomUnsortedLists)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint32_t> bad;
        const int n = static_cast<int>(rng() % 20);
        for (int i = 0; i < n; ++i) bad.push_back(rng() % 64);
        std::sort(bad.begin(), bad.end());
        bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
        std::shuffle(bad.begin(), bad.end(), rng);
        auto l = List(bad);
        const std::uint32_t start = rng() % 16;
        for (std::uint32_t logical = start; logical < start + 40; ++logical)
            ASSERT_EQ(SkipRuleTranslate(l.data(), static_cast<std::uint32_t>(l.size()), logical, start),
                      testsupport::NthGoodFrom(bad, start, logical - start))
                << "round " << round << " start " << start << " logical " << logical;
    }
}

// Lane 0 carries ten bad blocks of a 16-block device and then leaves the
// job: the base rule lets its number run past the device, the scheme's
// stricter copy does not.
class SkipOverflow : public ::testing::Test {
protected:
    void SetUp() override
    {
        schemetest::SchemeCase c;
        c.schemeId = 0x1;
        c.geo = schemetest::Geometry::SmallPage512(16, 12);
        c.imageBlocks = 4;
        c.bad[0] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        h = std::make_unique<schemetest::SchemeHarness>(c);
        h->Construct();
        h->Initialize();
        ASSERT_FALSE(h->Detect());
    }
    std::unique_ptr<schemetest::SchemeHarness> h;
};

TEST_F(SkipOverflow, ActiveLaneRaises40InBoth)
{
    unsigned long phys[4];
    try {
        h->Scheme()->BlockNumTranslate_Skip(8, phys, 0);
        FAIL() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 40);
        EXPECT_FALSE(e.hasText);
    }
    try {
        h->Scheme()->BlockNumTranslate(8, phys);
        FAIL() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 40);
        EXPECT_FALSE(e.hasText);
    }
}

TEST_F(SkipOverflow, InactiveLaneKeepsNumberInBaseRuleOnly)
{
    h->Host().DutFailReport(6, 0x1, 0, 1);
    unsigned long phys[4] = {};
    h->Scheme()->BlockNumTranslate_Skip(8, phys, 0);
    EXPECT_EQ(phys[0], 18u);   // 8 + the ten bad blocks it steps over
    EXPECT_EQ(phys[1], 8u);
    EXPECT_EQ(phys[2], 8u);
    EXPECT_EQ(phys[3], 8u);
    try {
        h->Scheme()->BlockNumTranslate(8, phys);
        FAIL() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 40);
    }
}

TEST_F(SkipOverflow, SkipTranslationFromAStartBlock)
{
    auto* skip = dynamic_cast<BBMgr_Skip*>(h->Scheme());
    ASSERT_NE(skip, nullptr);
    unsigned long phys[4] = {};
    skip->BlockNumTranslate(4, phys, 4);
    EXPECT_EQ(phys[0], 4u);
    skip->BlockNumTranslate(5, phys, 4);
    EXPECT_EQ(phys[0], 15u);
    EXPECT_EQ(phys[1], 5u);
}

}  // namespace
