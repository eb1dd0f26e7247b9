// A scheme that lays logical blocks 0 and 1 onto one physical block on
// every lane: the fault the conformance sweep must catch. Registered only
// in the test binary that shows it.
#include <gtest/gtest.h>

#include <string>

#include "BBMgr_Skip.h"
#include "BBSchemeRegistry.h"
#include "Sweep.h"

namespace {

constexpr unsigned long kBrokenId = 0xBAD;

class BrokenSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BrokenSkip>(p); }
    void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start) override
    {
        BBMgr_Skip::BlockNumTranslate(logical == 1 ? 0 : logical, physical, start);
    }
    using BBMgr_Skip::BlockNumTranslate;
};

constexpr BBSchemeInfo kInfo{"Broken skip", kBrokenId, "..\\BrokenSkip", &BrokenSkip::Construct};
const int g_registered = BBSchemeRegistry::Global().Add(&BBSchemeQuery<kInfo>, BBSchemeRegistry::POSITION_LAST);

TEST(ConformanceSweep, CatchesTwoLogicalBlocksOnOnePhysicalBlock)
{
    ASSERT_GT(g_registered, 0);
    const conformance::SweepOutcome o = conformance::SweepScheme(kBrokenId, conformance::Row{kBrokenId, {}}, 2);
    EXPECT_GT(o.accepted, 0u);
    EXPECT_TRUE(o.refusals.empty());
    bool shared = false;
    for (const std::string& f : o.failures)
        if (f.find("share physical") != std::string::npos || f.find("already holds logical") != std::string::npos)
            shared = true;
    EXPECT_TRUE(shared) << "the sweep reported " << o.failures.size() << " failures, none about a shared block";
    ASSERT_FALSE(o.failures.empty());
    EXPECT_NE(o.failures[0].find("scheme 0xBAD this_part seed "), std::string::npos)
        << "each failure names its scheme, geometry and seed: " << o.failures[0];
}

// The same scheme mended passes the same sweep: the failures above come
// from the fault, not from the sweep.
TEST(ConformanceSweep, PlainSkipPassesTheSameSweep)
{
    const conformance::SweepOutcome o = conformance::SweepScheme(0x1, conformance::Row{0x1, {}}, 2);
    EXPECT_TRUE(o.failures.empty()) << o.failures.front();
    EXPECT_EQ(o.accepted, 2u * conformance::SweepGeometries().size());
}

}  // namespace
