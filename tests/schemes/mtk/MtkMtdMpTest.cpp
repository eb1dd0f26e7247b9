// "MTK_MTD_MP" through the scheme harness: partitions given in bytes at
// physical positions in any order, their data back to back in the image,
// each block skip-mapped from block 0; absent and unset partitions,
// rounding down, selection of the blocks outside every partition, the
// job-log lines, error 40 outside every partition and past the device,
// overlapping partitions refused, and invariants over random bad blocks.
#include <gtest/gtest.h>

#include <algorithm>

#include "BBMgr_MTK_MTD_MP.h"
#include "MtkTestUtil.h"

namespace mtktest {
namespace {

constexpr unsigned long kMtdMp = 0xd5;

struct Part {
    int index;
    unsigned long start;   // bytes
    unsigned long size;    // bytes
};

Geometry Part4(std::uint32_t blocks, std::uint32_t badMax = 4) { return {blocks, 4, 4096, 224, 8, badMax}; }
Geometry K2x4(std::uint32_t blocks, std::uint32_t badMax = 4) { return {blocks, 4, 2048, 64, 8, badMax}; }
Geometry Bus16x4(std::uint32_t blocks, std::uint32_t badMax = 4) { return {blocks, 4, 1024, 32, 16, badMax}; }

// Main-area bytes of a block: spare bytes do not count.
unsigned long BlockBytes(const Geometry& g) { return static_cast<unsigned long>(g.page_words) * g.WordBytes() * g.pages_per_blk; }

SchemeCase CaseMtd(const std::string& name, const Geometry& g, std::uint32_t imageBlocks, const std::vector<Part>& parts,
                   std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF)
{
    SchemeCase c = schemetest::MakeCase(name, kMtdMp, g, imageBlocks, std::move(bad), lanes);
    for (const Part& p : parts) {
        c.settings.push_back({"Partition " + std::to_string(p.index) + " Physical Start", p.start});
        c.settings.push_back({"Partition " + std::to_string(p.index) + " Data Size", p.size});
    }
    return c;
}

// Everything but Read, which walks every image block (and the image has
// blocks outside every partition).
void ProgramAndVerify(SchemeHarness& h)
{
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    h.Erase();
    h.Program();
    EXPECT_EQ(h.Verify(), 0u);
}

// Partition 0 at block 20 (3 blocks), partition 2 at block 4 (5 blocks and
// 100 bytes: 5), partition 5 at block 30 (2 blocks); 1, 3, 4 absent. Image
// blocks 0-2 partition 0, 3-7 partition 2, 8-9 partition 5.
std::vector<Part> Worked(const Geometry& g)
{
    const unsigned long B = BlockBytes(g);
    return {{0, 20 * B, 3 * B}, {2, 4 * B, 5 * B + 100}, {5, 30 * B, 2 * B}};
}

struct Expect {
    std::uint32_t logical, candidate;
};
const Expect kWorkedBlocks[] = {{0, 20}, {1, 21}, {2, 22}, {3, 4}, {4, 5}, {5, 6},
                                {6, 7},  {7, 8},  {8, 30}, {9, 31}};

class MtdMpWorked : public ::testing::TestWithParam<Geometry> {};

// Lane 0: two bad blocks below partition 2's start shift everything by
// two; lane 1 none; lane 2 one inside partition 0; lane 3 one inside
// partition 2.
TEST_P(MtdMpWorked, PartitionsWhereTheirBytesSayAndTheRestSwitchedOut)
{
    const Geometry g = GetParam();
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{1, 2}, {}, {21}, {6}}};
    SchemeHarness h(CaseMtd("worked", g, 40, Worked(g), bad));
    ProgramAndVerify(h);
    // By hand: lane 0 = candidate + 2; lane 2: 20, 22, 23 | 4 ... 8 | 31, 32.
    const std::uint32_t lane2[] = {20, 22, 23, 4, 5, 6, 7, 8, 31, 32};
    const std::uint32_t lane3[] = {21, 22, 23, 4, 5, 7, 8, 9, 31, 32};
    for (const Expect& e : kWorkedBlocks) {
        EXPECT_EQ(h.ProgrammedAt(0, e.logical), e.candidate + 2) << e.logical;
        EXPECT_EQ(h.ProgrammedAt(1, e.logical), e.candidate) << e.logical;
        EXPECT_EQ(h.ProgrammedAt(2, e.logical), lane2[e.logical]) << e.logical;
        EXPECT_EQ(h.ProgrammedAt(3, e.logical), lane3[e.logical]) << e.logical;
    }
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 10; k < 40; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << "lane " << lane << " " << k;
    ExpectProgrammed(h, 2, 23, 3, h.ImagePage(2, 3), "partition 0's last block");
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Geometries, MtdMpWorked, ::testing::Values(Part4(40), K2x4(40), Bus16x4(40)),
                         [](const ::testing::TestParamInfo<Geometry>& i) {
                             return i.param.word_bits == 16 ? std::string("bus16")
                                                            : "page_" + std::to_string(i.param.page_words);
                         });

TEST(MtdMp, JobLogSelectionAndConsoleLines)
{
    const Geometry g = Part4(40);
    SchemeHarness h(CaseMtd("log", g, 40, Worked(g)));
    h.Construct();
    h.Initialize();
    const std::vector<std::string> log = {
        "Partition #0: PhyStartBlock#20, DataStartBlock#0, DataBlocks#3\n",
        "Partition #2: PhyStartBlock#4, DataStartBlock#3, DataBlocks#5\n",
        "Partition #5: PhyStartBlock#30, DataStartBlock#8, DataBlocks#2\n",
        "Please note data blocks should be continuously allocated, NO padding data!!!!\n",
        "Please note FW >= 5.35.00 required!!!!\n"};
    auto at = h.Host().JobLog().begin();
    for (const std::string& line : log) {
        at = std::find(at, h.Host().JobLog().end(), line);
        ASSERT_NE(at, h.Host().JobLog().end()) << line;
    }
    std::vector<std::string> changes;
    for (std::uint32_t b = 10; b < 40; ++b) changes.push_back("map 1 block " + std::to_string(b) + " out");
    EXPECT_EQ(h.Host().SelectionChanges(), changes);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 40u);
    EXPECT_TRUE(skiptest::ConsoleHas("BBMgr_MTK_MTD_MP: ctor"));
    EXPECT_TRUE(skiptest::ConsoleHas("BBMgr_MTK_MTD_MP::Initialize()"));
    schemetest::ExpectClean(h);
    EXPECT_TRUE(skiptest::ConsoleHas("BBMgr_MTK_MTD_MP: dtor"));
}

TEST(MtdMp, OutsideEveryPartitionOrPastTheDeviceIsError40)
{
    const Geometry g = Part4(40);
    const unsigned long B = BlockBytes(g);
    SchemeHarness h(CaseMtd("range", g, 40, {{0, 0, 2 * B}, {1, 38 * B, 2 * B}}, {{{}, {}, {5}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    sim::HostError e = testsupport::HostErrorOf([&] { h.Translate(4); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    EXPECT_TRUE(skiptest::ConsoleHas("blk = #4, doesn't belongs to any partition!"));
    EXPECT_EQ(h.Translate(2)[2], 39u);
    // Lane 2's bad block 5 pushes partition 1's second block past the device.
    e = testsupport::HostErrorOf([&] { h.Translate(3); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    EXPECT_TRUE(skiptest::ConsoleHas("blk = #3, dut = #2, translated_block_nums#40 OVER RANGE as >= #40 blcks"));
    schemetest::ExpectClean(h);
}

// The host's unset value and all ones are no position and no size: such a
// partition is unused, as an absent one is, and still keeps its data size
// in the image when that is given.
TEST(MtdMp, UnsetValuesAreAbsent)
{
    const Geometry g = Part4(40);
    const unsigned long B = BlockBytes(g);
    SchemeHarness h(CaseMtd("unset", g, 12,
                            {{0, 10 * B, 2 * B},
                             {1, 0x0FFFFFFF, 2 * B},
                             {2, 0xFFFFFFFF, B},
                             {3, 20 * B, 2 * B},
                             {4, 30 * B, 0x0FFFFFFF},
                             {6, 32 * B, 0xFFFFFFFF}}));
    h.Construct();
    h.Initialize();
    for (int i = 0; i < 32; ++i) {
        auto* s = static_cast<BBMgr_MTK_MTD_MP*>(h.Scheme());
        EXPECT_EQ(s->IsPartitionUsed(i), i == 0 || i == 3 || i == 4 || i == 6) << i;
    }
    ASSERT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(1)[0], 11u);
    EXPECT_EQ(h.Translate(5)[0], 20u);
    EXPECT_EQ(h.Translate(6)[0], 21u);
    std::vector<std::string> changes;
    for (std::uint32_t b : {2u, 3u, 4u, 7u, 8u, 9u, 10u, 11u}) changes.push_back("map 1 block " + std::to_string(b) + " out");
    EXPECT_EQ(h.Host().SelectionChanges(), changes);
    EXPECT_FALSE(skiptest::LogHas(h.Host().JobLog(), "Partition #1: PhyStartBlock#1023, DataStartBlock#2, DataBlocks#2\n"));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Partition #4: PhyStartBlock#30, DataStartBlock#7, DataBlocks#0\n"));
    schemetest::ExpectClean(h);
}

TEST(MtdMp, OverlappingPartitionsAreRefused)
{
    const Geometry g = Part4(40);
    const unsigned long B = BlockBytes(g);
    {
        SchemeHarness h(CaseMtd("overlap", g, 40, {{0, 10 * B, 3 * B}, {1, 20 * B, B}, {3, 12 * B, 2 * B}}));
        h.Construct();
        const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Partition 0 overlaps partition 3.");
    }
    // Back to back is no overlap.
    SchemeHarness adjacent(CaseMtd("adjacent", g, 40, {{0, 10 * B, 3 * B}, {3, 13 * B, 2 * B}}));
    adjacent.Construct();
    adjacent.Initialize();
    schemetest::ExpectClean(adjacent);
}

// Partitions covering the whole image: the whole job, read included.
std::vector<Part> Covering(const Geometry& g)
{
    const unsigned long B = BlockBytes(g);
    return {{0, 10 * B, 4 * B}, {1, 2 * B, 3 * B}, {7, 25 * B, 3 * B}};
}

TEST(MtdMp, WholeJobAndReadBackOverCoveringPartitions)
{
    const Geometry g = Part4(40);
    SchemeHarness h(CaseMtd("covering", g, 10, Covering(g), {{{3}, {}, {11, 12}, {30}}}));
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 10u);
    EXPECT_EQ(h.ProgrammedAt(2, 0), 10);
    EXPECT_EQ(h.ProgrammedAt(2, 1), 13);
    EXPECT_EQ(h.ProgrammedAt(0, 3), 14);
    EXPECT_EQ(h.ProgrammedAt(0, 4), 2);
    EXPECT_EQ(h.ProgrammedAt(0, 5), 4);
    EXPECT_EQ(h.ProgrammedAt(0, 6), 5);
    EXPECT_EQ(h.ProgrammedAt(3, 7), 25);
    EXPECT_EQ(h.ProgrammedAt(3, 8), 26);
    EXPECT_EQ(h.ProgrammedAt(3, 9), 27);
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 10));
    schemetest::ExpectClean(h);
}

TEST(MtdMp, InvariantsOverRandomBadBlocks)
{
    for (const Geometry& g : {Part4(40), Bus16x4(40)}) {
        tabletest::RandomInvariants("random", CaseMtd("random", g, 10, Covering(g)), 24, {}, [](SchemeHarness& h) {
            for (int lane = 0; lane < 4; ++lane) {
                if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
                const auto& bad = h.Case().bad[static_cast<std::size_t>(lane)];
                const std::uint32_t candidates[] = {10, 11, 12, 13, 2, 3, 4, 25, 26, 27};
                for (std::uint32_t k = 0; k < 10; ++k)
                    EXPECT_EQ(h.ProgrammedAt(lane, k), Good(bad, 0, candidates[k])) << h.Case().name << " " << k;
            }
        });
    }
}

}  // namespace
}  // namespace mtktest
