// Every scheme of the partition families over random valid tables and
// random bad-block lists with fixed seeds, on this part, 2048 + 64,
// 512 + 16 and a 16-bit bus: a whole job through the harness, its
// invariants, and each partition's data on the blocks an independent
// n-th-good-block count gives. Also the registry rows of the families.
#include <gtest/gtest.h>

#include <random>

#include "BBSchemeRegistry.h"
#include "VariantTestUtil.h"

namespace {

using namespace parttest;

// The lanes in the job after detection: the base check, then a lane short
// in any partition.
unsigned LanesLeft(const SchemeCase& c, const std::vector<Part>& parts)
{
    unsigned left = skiptest::LanesLeftByBaseCheck(c);
    for (int lane = 0; lane < 4; ++lane)
        if ((left >> lane & 1) && LaneShort(c.bad[lane], parts)) left &= ~(1u << lane);
    return left;
}

class PartitionInvariants : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(PartitionInvariants, RandomTablesAndBadBlocks)
{
    const skiptest::SeededCase& sc = GetParam();
    std::mt19937 rng(sc.seed);
    const Geometry& g = sc.geo;
    const bool smp = InPagesFamily(sc.id);
    std::vector<Part> parts = RandomTable(rng, g.dev_blocks, sc.id == kSmp || sc.id == kSmpV21 ? 6 : 4);
    // The boot copy needs a partition 0 of two blocks at least.
    if (sc.id == kSmpOmap && parts[0].end == parts[0].start) ++parts[0].end;
    Settings s;
    if (smp) {
        std::vector<PagePart> pages;
        for (const Part& p : parts) {
            PagePart pp = InPages(p, g.pages_per_blk);
            // Any page of the first and last block, any page count of the last data block.
            pp.start += rng() % g.pages_per_blk;
            pp.end -= rng() % g.pages_per_blk;
            if (pp.length) pp.length -= rng() % g.pages_per_blk;
            pages.push_back(pp);
        }
        s = SmpSettings(pages);
    } else {
        s = QmpSettings(parts);
        if (sc.id == kInfinion)
            for (auto& [name, v] : s) name.replace(0, 3, "IMP");
    }
    // 0x78's partition 0 keeps its last block for nothing; 0x95 leaves the
    // reserve of partition 0 and the outside blocks selected.
    std::vector<Part> expected = parts;
    if (sc.id == kSmpOmap) expected[0].length = parts[0].end - parts[0].start;

    BadLists bad;
    for (int lane = 0; lane < 4; ++lane)
        bad[lane] = skiptest::RandomBlocks(rng, 1, g.dev_blocks, rng() % (g.blk_bad_max + 1));
    SchemeCase c = PartCase(sc.Name(), sc.id, g, g.dev_blocks, s, bad);
    SchemeHarness h(c);
    h.Host().SetWorkSpaceSize(g.BlockBytes());
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), LanesLeft(c, expected)) << c.name;
    if (sc.id == kSmpNoOmap) {
        // Only the data are certain; kept blocks may carry image blocks too.
        for (int lane = 0; lane < 4; ++lane) {
            if (!(h.Host().LanesInJob() >> lane & 1)) continue;
            for (const Part& p : expected)
                for (std::uint32_t k = p.start; k < p.start + p.length; ++k)
                    ASSERT_EQ(h.ProgrammedAt(lane, k), skiptest::NthGoodFrom(c.bad[lane], p.start, k - p.start))
                        << c.name << " lane " << lane << " logical " << k;
        }
    } else {
        ExpectPartitionLayout(h, expected, [&](std::uint32_t k, std::uint32_t page) {
            return h.ImagePage(sc.id == kSmpOmap && k <= parts[0].end ? 0 : k, page);
        });
    }
    // Read-back: blocks no partition holds are given no destination (the
    // window keeps its zeros); data blocks read back as programmed.
    if (h.Host().LanesInJob() != 0) {
        int lane = 0;
        while (!(h.Host().LanesInJob() >> lane & 1)) ++lane;
        const std::size_t blockBytes = g.BlockBytes();
        std::vector<int> owner(g.dev_blocks, -1);
        for (std::size_t n = 0; n < expected.size(); ++n)
            for (std::uint32_t k = expected[n].start; k <= expected[n].end; ++k) owner[k] = static_cast<int>(n);
        for (std::uint32_t k = 0; k < g.dev_blocks; ++k) {
            const auto from = h.ReadBack().begin() + static_cast<std::ptrdiff_t>(k * blockBytes);
            if (owner[k] < 0) {
                ASSERT_TRUE(
                    std::all_of(from, from + static_cast<std::ptrdiff_t>(blockBytes), [](auto b) { return b == 0; }))
                    << c.name << " logical " << k << " lies in no partition";
            } else if (k < expected[owner[k]].start + expected[owner[k]].length && sc.id != kSmpOmap) {
                ASSERT_TRUE(std::equal(from, from + static_cast<std::ptrdiff_t>(blockBytes),
                                       h.Host().Image().begin() + static_cast<std::ptrdiff_t>(k * blockBytes)))
                    << c.name << " logical " << k << " read from lane " << lane;
            }
        }
    }
    schemetest::ExpectClean(h);
}

std::vector<skiptest::SeededCase> Cases()
{
    const std::initializer_list<skiptest::SchemeLabel> schemes = {
        {kQmp, "qmp"}, {kGeneric, "generic"}, {kXLoader, "xloader"}, {kNfc, "nfc"},
        {kSmp, "smp"}, {kSmpV21, "v21"},      {kSmpOmap, "omap"},    {kSmpNoOmap, "noomap"},
        {kSpBbm, "spbbm"}, {kBrcm, "brcm"}, {kMarvell, "marvell"}, {kInfinion, "infinion"},
        {kMlc, "mlc"}, {kDunstow, "dunstow"}, {kDunstowV2, "dunstowv2"}, {kOmap, "qmpomap"},
        {kMixedEcc, "mixedecc"}, {kIecc, "iecc"}};
    // Few blocks on this part keep the image small; more on the others.
    std::vector<skiptest::SeededCase> v = skiptest::SeededCases({Geometry::ThisPart(40, 6)}, schemes, 100, 1);
    for (auto& c : skiptest::SeededCases(
             {Geometry::LargePage2k(96, 10), Geometry::SmallPage512(128, 12), Geometry::Bus16(96, 10)}, schemes, 200,
             2))
        v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Seeds, PartitionInvariants, ::testing::ValuesIn(Cases()), skiptest::SeededCaseName);

struct Row {
    unsigned long id;
    std::uint32_t position;
    const char* name;
    const char* source;
};

TEST(PartitionRegistry, RowsAtTheirPositions)
{
    const Row rows[] = {
        {0x42, 15, "Skip with Partition style", "..\\BBMgr_Skip_Partition"},
        {0x6, 16, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm"},
        {0x1A, 17, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF"},
        {0x74, 23, "Generic Multiple Partition", "..\\BBMgr_GenericMPF"},
        {0x72, 24, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip"},
        {0x78, 31, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot"},
        {0x81, 37, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition"},
        {0x95, 47, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot"},
        {0xD7, 82, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21"},
    };
    const BBSchemeRegistry& r = BBSchemeRegistry::Global();
    for (const Row& row : rows) {
        int at = -1;
        for (int i = 0; i < r.Count(); ++i) {
            unsigned long id = 0;
            if (BBSchemeQueryId(r.At(i), &id) && id == row.id) at = i;
        }
        ASSERT_GE(at, 0) << std::hex << row.id;
        EXPECT_EQ(r.PositionAt(at), row.position) << std::hex << row.id;
        void* name = nullptr;
        void* file = nullptr;
        ASSERT_TRUE(r.At(at)(BadBlockMgr::BBQ_SCHEME_NAME, &name));
        ASSERT_TRUE(r.At(at)(BadBlockMgr::BBQ_FILE_NAME, &file));
        EXPECT_STREQ(static_cast<const char*>(name), row.name);
        EXPECT_STREQ(static_cast<const char*>(file), row.source);
    }
}

}  // namespace
