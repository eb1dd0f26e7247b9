// The partition core on its own, as later families use it from schemes on
// other bases: identity maps outside the partitions, the inside test and
// the lookups; and the destructor lines of the registered classes.
#include <gtest/gtest.h>

#include <sstream>

#include "PartitionCore.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

TEST(PartitionCore, OutsideBlocksMapToThemselvesWhenAsked)
{
    // Any scheme serves to read the settings; the core is the test's own.
    SchemeHarness h(PartCase("core-identity", 0x1, Geometry::ThisPart(64), 8, QmpSettings({{10, 19, 8}})));
    h.Construct();
    h.Initialize();
    PartitionCore core("QMP Partition", 16, PartitionCore::kShortageDut);
    core.ReadFixed(*h.Scheme(), &h.Host(), 64, "test");
    core.AllocateMaps(&h.Host(), 64, "test");
    core.MapOutsideAsIdentity(true);
    const BB_LIST_ENTRY lane0[] = {{12, 0}, {30, 0}};
    const BB_LIST_ENTRY* lists[4] = {lane0, nullptr, nullptr, nullptr};
    const std::uint32_t listed[4] = {2, 0, 0, 0};
    std::vector<std::string> lines;
    EXPECT_FALSE(core.MapLanes(
        lists, listed, 64, {}, [&](int, const char* t) { return lines.emplace_back(t), false; }, "test"));
    EXPECT_TRUE(lines.empty());
    unsigned long phys[4];
    for (auto [k, want] :
         {std::pair<unsigned long, unsigned long>{5, 5}, {11, 11}, {12, 13}, {17, 18}, {19, 20}, {30, 30}, {63, 63}}) {
        core.Translate(k, phys);
        EXPECT_EQ(phys[0], want) << k;
    }
    core.Translate(12, phys);
    EXPECT_EQ(phys[1], 12u);
    EXPECT_EQ(core.EntryOf(12), 0);
    EXPECT_EQ(core.EntryOf(20), -1);
    EXPECT_TRUE(core.LaneInside(0, 18));
    EXPECT_FALSE(core.LaneInside(0, 19)) << "its reserve block lands on block 20";
    EXPECT_FALSE(core.LaneInside(0, 30)) << "outside every partition";
    EXPECT_TRUE(core.InsideOnLanes(18, 0xF));
    EXPECT_FALSE(core.InsideOnLanes(19, 0xF));
    EXPECT_TRUE(core.InsideOnLanes(19, 0xE));
    EXPECT_EQ(core.BadBlocks(0, 0), 1u);
    core.Release(&h.Host());
    schemetest::ExpectClean(h);
}

struct DtorCase {
    unsigned long id;
    std::vector<std::string> lines;  // in order, each once
};

class PartitionDtor : public ::testing::TestWithParam<DtorCase> {};

TEST_P(PartitionDtor, ClassLineThenTheBases)
{
    const DtorCase& dc = GetParam();
    const Settings s = InPagesFamily(dc.id) ? SmpSettings({{64, 639, 64}}) : QmpSettings({{1, 9, 5}});
    SchemeHarness h(PartCase("dtor", dc.id, Geometry::ThisPart(64), 8, s));
    h.Host().SetWorkSpaceSize(64 * 4320);
    h.Construct();
    h.Initialize();
    ose_sim::ConsoleClear();
    schemetest::ExpectClean(h);
    std::vector<std::string> dtors;
    for (const std::string& l : ose_sim::ConsoleLines())
        if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
    EXPECT_EQ(dtors, dc.lines) << std::hex << dc.id;
}

const std::string kTail[] = {"BBMgr_Skip: dtor", "BadBlockMgr: dtor"};

DtorCase Dtors(unsigned long id, std::vector<std::string> own)
{
    own.insert(own.end(), std::begin(kTail), std::end(kTail));
    return {id, own};
}

INSTANTIATE_TEST_SUITE_P(Schemes, PartitionDtor,
                         ::testing::Values(Dtors(kQmp, {"BBMgr_QualcommMPF: dtor", "BBMgr_Qualcomm: dtor"}),
                                           Dtors(kGeneric, {"BBMgr_GenericMPF: dtor", "BBMgr_Qualcomm: dtor"}),
                                           Dtors(kXLoader, {"BBMgr_GenericMPF: dtor", "BBMgr_Qualcomm: dtor"}),
                                           Dtors(kNfc, {"BBMgr_GenericMPF: dtor", "BBMgr_Qualcomm: dtor"}),
                                           Dtors(kSmp, {"BBMgr_SkipMPF: dtor"}),
                                           Dtors(kSmpOmap, {"BBMgr_SkipMPF_OMAP: dtor"}),
                                           Dtors(kSmpNoOmap, {"BBMgr_SkipMPF_No_OMAP: dtor"}),
                                           Dtors(kSmpV21, {"BBMgr_SkipMPF_V21: dtor"})),
                         [](const auto& i) {
                             std::ostringstream os;
                             os << std::hex << i.param.id;
                             return "id" + os.str();
                         });

}  // namespace
