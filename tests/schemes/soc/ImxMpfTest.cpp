// The i.MX multi-partition schemes through the harness: each lane's table
// pages byte for byte, the tables read back at power-up, the last
// partition laid out from its top, the settings checks and the mended
// faults (found blocks cleared at a new device set, one report per lane,
// the whole top placement inside the partition, "BBT Enabled" as 0 or 1,
// the 4-byte code stored and self-tested, tables that do not fit refused,
// mark offsets past the array refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "ImxTestUtil.h"
#include "TestSupport.h"

namespace {

using namespace imxtest;
using schemetest::ExpectClean;
using skiptest::LogHas;
using schemetest::RandomBlocks;

constexpr std::uint32_t kBlocks = 64;
// Two partitions; the last one ends at the device's top.
const std::vector<Part> kParts{{0, 31, 24}, {32, 63, 20}};


// Detection 2: a device without a table falls back to its factory marks.
SchemeCase Case(const std::string& name, unsigned long id, Geometry g, const std::vector<Part>& parts, BadLists bad,
                Settings extra = {})
{
    SchemeCase c = ImxCase(name, id, g, parts, std::move(bad), extra);
    for (auto& s : c.settings)
        if (s.first == "bad block detection" && s.second == 1) s.second = 2;
    return c;
}

bool Reported(sim::SimHost& host, unsigned mask, std::uint64_t address, std::uint64_t value)
{
    for (const auto& f : host.FailReports())
        if (f.op == 6 && f.mask == mask && f.address == address && f.value == value) return true;
    return false;
}

// 2 KB pages, two pages a block: devices of 2048 blocks and more with an
// image over all of them, kept small.
Geometry TwoPageBlocks(std::uint32_t blocks) { return Geometry{blocks, 2, 2048, 64, 8, 20}; }

std::vector<std::uint8_t> Erased(const Geometry& g) { return std::vector<std::uint8_t>(g.PageBytes(), 0xFF); }

// ------------------------------------------------------------ table pages

struct PageCase {
    const char* name;
    unsigned long id;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class TablePages : public ::testing::TestWithParam<PageCase> {};

// Lane 1 has the top block bad, lane 2 blocks 5, 6, 7, lane 3 two blocks
// of the last partition.
const BadLists kBad{{{}, {63}, {5, 6, 7}, {40, 62}}};

TEST_P(TablePages, EveryLaneByteForByte)
{
    const PageCase& t = GetParam();
    for (const Geometry& g : {Geometry::ThisPart(kBlocks), Geometry::Bus16(kBlocks)}) {
        const std::string name = std::string(t.name) + (g.word_bits == 16 ? " bus16" : " bus8");
        SchemeHarness h(Case(name, t.id, g, kParts, kBad));
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty()) << name;
        for (int lane = 0; lane < 4; ++lane) {
            for (std::uint32_t logical : {63u, 62u}) {
                const std::int64_t phys = h.ProgrammedAt(lane, logical);
                ASSERT_GE(phys, 0) << name << " lane " << lane << " block " << logical;
                EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(phys), 0),
                          ExpectedTablePage(logical == 63, kBlocks, kBad[lane], g.PageBytes(), g.word_bits == 16,
                                            CodeOf(t.id)))
                    << name << " lane " << lane << " block " << logical;
                if (t.id == kImx25) {
                    EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(phys), 1), Erased(g)) << "blank page 1";
                }
            }
        }
        // Lane 2's table: blocks 5, 6, 7 in byte 1.
        const auto page = h.DevicePage(2, static_cast<std::uint32_t>(h.ProgrammedAt(2, 63)), 0);
        EXPECT_EQ(page[g.word_bits == 16 ? 0 : 1], 0x03) << name;
        ExpectClean(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Imx, TablePages,
                         ::testing::Values(PageCase{"imx35", kImx35}, PageCase{"imx25", kImx25},
                                           PageCase{"mecc", kMecc}));

TEST(ImxTablePages, SectorOneOnlyAboveTwoThousandFortyEightBlocks)
{
    for (std::uint32_t blocks : {2048u, 2100u}) {
        const Geometry g = TwoPageBlocks(blocks);
        const SchemeCase c = Case("imx25 " + std::to_string(blocks), kImx25, g, {{0, 7, 4}, {blocks - 8, blocks - 1, 4}},
                                  {{{}, {}, {blocks - 1}, {2050}}});
        SchemeHarness h(c);
        h.Run();
        for (int lane = 0; lane < 4; ++lane) {
            const auto page = h.DevicePage(lane, static_cast<std::uint32_t>(h.ProgrammedAt(lane, blocks - 1)), 0);
            EXPECT_EQ(page, ExpectedTablePage(true, blocks, c.bad[lane], g.PageBytes(), false, Code::ReedSolomon))
                << blocks << " lane " << lane;
            // Sector 1 holds cells only on the larger device, where lanes 2
            // (2099) and 3 (2050) have bad blocks there; an erased sector
            // codes to 0xFF anyway.
            const bool coded = blocks > 2048 && lane >= 2;
            EXPECT_EQ(std::all_of(page.begin() + 1047, page.begin() + 1056, [](auto v) { return v == 0xFF; }),
                      !coded)
                << blocks << " lane " << lane;
        }
        ExpectClean(h);
    }
}

// ------------------------------------------------------------ layout

TEST(ImxLayout, TableBlockOnTheHighestGoodBlockOfTheLastPartition)
{
    // The example of a 2048-block device, last partition 2040 .. 2047, block
    // 2047 bad in lane 1 (socket 3).
    SchemeHarness h(Case("imx35 2046", kImx35, TwoPageBlocks(2048), {{0, 7, 4}, {2040, 2047, 4}},
                         {{{}, {2047, 2045}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Mapped socket: 3  BB/PP-table blocks to: 2046 "));
    // Every switched-in block of the partition is placed from the top, past
    // the bad ones and inside the partition.
    EXPECT_EQ(h.ProgrammedAt(1, 2047), 2046);
    EXPECT_EQ(h.ProgrammedAt(1, 2046), 2044);
    EXPECT_EQ(h.ProgrammedAt(1, 2045), 2043);
    EXPECT_EQ(h.ProgrammedAt(1, 2044), 2042);
    EXPECT_EQ(h.ProgrammedAt(0, 2044), 2044);
    ExpectClean(h);
}

TEST(ImxLayout, SelectionOfEachScheme)
{
    struct Sel {
        unsigned long id;
        Settings extra;
        std::vector<std::uint32_t> selected;
    } cases[] = {
        // Partition 0 from its start, the last one from its top down.
        {kImx35, {}, Join({Blocks(0, 23), Blocks(44, 63)})},
        {kMecc, {}, Join({Blocks(0, 23), Blocks(44, 63)})},
        // The table area: the last partition's four top blocks.
        {kImx25, {}, Join({Blocks(0, 23), Blocks(60, 63)})},
        // No table: the last partition laid out like the others.
        {kImx35, {{"BBT Enabled", 1}}, Join({Blocks(0, 23), Blocks(32, 51)})},
        {kMecc, {{"BBT Enabled", 1}}, Join({Blocks(0, 23), Blocks(32, 51)})},
        // Any nonzero value is "no table", never a partition past the last.
        {kImx35, {{"BBT Enabled", 2}}, Join({Blocks(0, 23), Blocks(32, 51)})},
    };
    for (const auto& s : cases) {
        SchemeHarness h(Case("selection", s.id, ThisPartShortBlocks(kBlocks), kParts, {}, s.extra));
        h.Construct();
        h.Initialize();
        std::vector<std::uint32_t> got;
        for (std::uint32_t b = 0; b < kBlocks; ++b)
            if (h.Host().IsSelected(1, b)) got.push_back(b);
        EXPECT_EQ(got, s.selected) << std::hex << s.id;
        EXPECT_GE(h.Host().Commits(), 1u);
        h.RunJob();
        ExpectClean(h);
    }
}

TEST(ImxLayout, TableOffProgramsTheImageInEveryPartition)
{
    for (unsigned long id : {kImx35, kMecc}) {
        SchemeHarness h(Case("E=1", id, ThisPartShortBlocks(kBlocks), kParts, kBad, {{"BBT Enabled", 1}}));
        h.Run();
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(h.ProgrammedAt(lane, 63), -1) << "block 63 is past the last partition's data";
            const auto phys = h.ProgrammedAt(lane, 32);
            ASSERT_GE(phys, 0);
            EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(phys), 0), h.ImagePage(32, 0));
        }
        ExpectClean(h);
    }
}

TEST(ImxLayout, PreProgrammedTableBlock)
{
    for (unsigned long id : {kImx35, kMecc, kImx25}) {
        SchemeHarness h(Case("preprogram", id, ThisPartShortBlocks(kBlocks), kParts, kBad));
        h.Run();
        if (id == kImx25) {
            EXPECT_TRUE(h.PreProgrammedBlocks().empty());
        } else {
            ASSERT_EQ(h.PreProgrammedBlocks().size(), 1u);
            EXPECT_EQ(h.PreProgrammedBlocks()[0].block, 63u);
            EXPECT_EQ(h.PreProgrammedBlocks()[0].phys[1], 62u);
            EXPECT_TRUE(LogHas(h.Host().JobLog(), "PreProgram (BB-table) Block # 63 "));
        }
        ExpectClean(h);
    }
    // No table, no table block first: an image short of the device's top
    // must not have it fetched.
    SchemeCase c = Case("no table", kImx35, ThisPartShortBlocks(kBlocks), kParts, {}, {{"BBT Enabled", 1}});
    c.imageBlocks = 56;
    SchemeHarness h(c);
    h.Run();
    EXPECT_TRUE(h.PreProgrammedBlocks().empty());
    ExpectClean(h);
}

// ------------------------------------------------------------ reports

TEST(ImxReports, ShortageOncePerLaneAndNoSocketLeft)
{
    // Lane 0 short in both partitions (9 bad for a reserve of 8, 13 for
    // 12): one report; lane 3 short in partition 0.
    const std::vector<std::uint32_t> both = Join({Blocks(1, 9), Blocks(33, 45)});
    {
        SchemeHarness h(Case("short", kImx35, Geometry::ThisPart(kBlocks), kParts, {{both, {}, {}, Blocks(9, 17)}}));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        EXPECT_TRUE(LogHas(h.Host().JobLog(), "Not enough blocks in partition 0 on DUT4 \n"));
        EXPECT_TRUE(LogHas(h.Host().JobLog(), "Not enough blocks in partition 1 on DUT4 \n"));
        EXPECT_TRUE(LogHas(h.Host().JobLog(), "Not enough blocks in partition 0 on DUT1 \n"));
        EXPECT_EQ(std::count_if(h.Host().FailReports().begin(), h.Host().FailReports().end(),
                                [](const auto& f) { return f.mask == 1u; }),
                  1);
        EXPECT_TRUE(Reported(h.Host(), 8, 0, 1));
        ExpectClean(h);
    }
    // Every lane short: the answer says no socket is left.
    SchemeHarness all(Case("all short", kImx35, Geometry::ThisPart(kBlocks), kParts, {{both, both, both, both}}));
    all.Construct();
    all.Initialize();
    EXPECT_TRUE(all.Detect());
    ExpectClean(all);
}

TEST(ImxReports, TableAreaTooFarDown)
{
    // i.MX25: five bad blocks at the top push N - 1 five blocks down.
    SchemeHarness h(Case("imx25 0x4444", kImx25, Geometry::ThisPart(kBlocks), kParts, {{{}, {59, 60, 61, 62, 63}}}));
    h.Run();
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Too many bad (5) blocks in part 1 on DUT3"));
    EXPECT_TRUE(Reported(h.Host(), 2, 5, 0x4444));
    EXPECT_EQ(h.Host().FailReports().size(), 1u);
    ExpectClean(h);
}

TEST(ImxReports, BadTopBlockMovesTheTableArea)
{
    // i.MX25: a bad top block moves the four table blocks one down.
    SchemeHarness m(Case("imx25 moved", kImx25, Geometry::ThisPart(kBlocks), kParts, {{{}, {63}}}));
    m.Run();
    for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(m.ProgrammedAt(1, 63 - k), 62 - k);
    ExpectClean(m);
}

// ------------------------------------------------------------ table reading

// The table page lane `lane` would carry for bad blocks `bad`.
std::vector<std::uint8_t> Table(const Geometry& g, const std::vector<std::uint32_t>& bad)
{
    return ExpectedTablePage(true, g.dev_blocks, bad, g.PageBytes(), g.word_bits == 16, Code::ReedSolomon);
}

TEST(ImxTableReading, DevicesWithATableAreJudgedByIt)
{
    // 8-bit buses: the harness's table pass hands 16-bit words over in the
    // host's byte order, not by value as the engine does.
    for (const Geometry& g : {Geometry::ThisPart(kBlocks), Geometry::LargePage2k(kBlocks)}) {
        // No factory marks; the tables name 10 in lane 0 and 20 in lane 3,
        // and lane 2's table also its own block.
        SchemeHarness h(ImxCase("read", kImx35, g, kParts));
        h.SetDevicePage(0, 63, 0, Table(g, {10}));
        h.SetDevicePage(1, 63, 0, Table(g, {}));
        h.SetDevicePage(2, 63, 0, Table(g, {63}));
        h.SetDevicePage(3, 63, 0, Table(g, {20}));
        h.Host().SelectBlock(0, 63, false);
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        EXPECT_EQ(h.PowerUpTable()[10], 1u);
        EXPECT_EQ(h.PowerUpTable()[20], 8u);
        EXPECT_EQ(h.PowerUpTable()[63], 0u) << "the table's own block is not bad";
        EXPECT_TRUE(h.Host().IsSelected(0, 63));
        EXPECT_TRUE(h.Host().IsSelected(1, 63));
        EXPECT_TRUE(h.Host().FailReports().empty());
        h.Finish();
    }
}

TEST(ImxTableReading, FreshDeviceAmongTableDevicesFails)
{
    const Geometry g = Geometry::ThisPart(kBlocks);
    SchemeHarness h(ImxCase("mixed", kImx35, g, kParts));
    for (int lane : {0, 1, 3}) h.SetDevicePage(lane, 63, 0, Table(g, {}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_TRUE(Reported(h.Host(), 4, 0x4242, 1));
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Fresh and Reprogram devices are mixed 4"));
    EXPECT_EQ(h.Host().FailReports().size(), 1u);

    // A new device set: lane 0's device is now fresh too. Its table found
    // at the last detection must not count for the new device.
    h.SetDevicePage(0, 63, 0, Erased(g));
    EXPECT_FALSE(h.Detect());
    EXPECT_TRUE(Reported(h.Host(), 1, 0x4242, 1));
    h.Finish();
}

TEST(ImxTableReading, NoTableAnywhereUsesTheFactoryMarks)
{
    SchemeHarness h(Case("fresh", kImx35, Geometry::ThisPart(kBlocks), kParts, {{{12}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.PowerUpTable()[12], 1u);
    h.Finish();
}

TEST(ImxTableReading, ASecondPowerUpReadsTheTablesWritten)
{
    for (unsigned long id : {kImx35, kImx25, kMecc}) {
        const Geometry g = ThisPartShortBlocks(kBlocks);
        SchemeHarness h(Case("again", id, g, kParts, kBad));
        h.Run();
        EXPECT_EQ(h.PowerDown(), 0u) << "the rescan reads the tables";
        EXPECT_FALSE(h.Detect());
        for (int lane = 0; lane < 4; ++lane)
            for (std::uint32_t b : kBad[lane]) EXPECT_TRUE(h.PowerUpTable()[b] & (1u << lane)) << b;
        ExpectClean(h);
    }
}

// ------------------------------------------------------------ settings

TEST(ImxSettings, PartitionChecks)
{
    struct Bad {
        unsigned long id;
        std::vector<Part> parts;
        const char* text;
    } cases[] = {
        {kImx35, {{0, 64, 4}}, "Partition End Address exceeds device size."},
        {kImx35, {{10, 5, 1}}, "Partition Start address exceeds end address."},
        {kImx35, {{0, 7, 9}}, "Partition length exceeds partition size."},
        {kMecc, {{0, 7, 9}}, "Partition length exceeds partition size."},
        {kImx25, {{0, 7, 9}}, "Partition length exceeds part size."},
        {kImx35, {{0, 7, 4}, {7, 63, 4}}, "Partition overlap."},
    };
    for (const auto& c : cases)
        ExpectInitializeRefused(ImxCase("check", c.id, Geometry::ThisPart(kBlocks), c.parts), c.text);
}

TEST(ImxSettings, RefusedDevicesAndMarkOffsets)
{
    struct Refused {
        unsigned long id;
        Geometry g;
        Settings extra;
        const char* text;
    } cases[] = {
        // More cells than the page's sectors hold.
        {kImx35, Geometry::SmallPage512(2100), {}, "The bad-block table does not fit this device's pages."},
        {kImx25, Geometry::SmallPage512(2100), {}, "The bad-block table does not fit this device's pages."},
        // An offset at or past the array's end code.
        {kImx35, Geometry::ThisPart(kBlocks), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
         "Unexpected setting for Bad Block Marker Offset"},
        {kImx25, Geometry::ThisPart(kBlocks), {{"Bad Block Marker Offset", 63}},
         "Unexpected setting for Bad Block Marker Offset"},
    };
    for (const auto& c : cases)
        ExpectInitializeRefused(ImxCase("refused", c.id, c.g, {{0, 7, 4}, {8, c.g.dev_blocks - 1, 4}}, {}, c.extra),
                                c.text);
}

TEST(ImxSettings, MarkArrays)
{
    struct Marks {
        unsigned long id;
        Geometry g;
        Settings extra;
        std::vector<std::pair<std::size_t, unsigned short>> set;
    } cases[] = {
        {kImx35, Geometry::ThisPart(kBlocks), {}, {{0, 3}}},
        {kImx35, Geometry::SmallPage512(kBlocks), {}, {{5, 3}}},
        {kImx35, Geometry::ThisPart(kBlocks), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}},
         {{0, 3}, {9, 3}}},
        {kImx35, Geometry::Bus16(kBlocks), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2},
                                            {"Bad Block Mark Masks", 2}}, {{0, 5}, {2, 5}}},
        {kImx25, Geometry::ThisPart(kBlocks), {{"Bad Block Marker Offset", 9}}, {{0, 3}, {9, 3}}},
        {kImx25, Geometry::Bus16(kBlocks), {{"Bad Block Marker Offset", 9}}, {{0, 1}, {4, 1}}},
    };
    for (const auto& c : cases) {
        SchemeHarness h(ImxCase("marks", c.id, c.g, {{0, 7, 4}, {8, 63, 4}}, {}, c.extra));
        h.Construct();
        h.Initialize();
        ASSERT_TRUE(h.Scheme()->HasSpecialBBmark());
        const unsigned short* m = h.Scheme()->GetSpecialBBmark();
        std::vector<unsigned short> expected(64, 0);
        expected[63] = 15;
        for (auto [i, v] : c.set) expected[i] = v;
        EXPECT_EQ(std::vector<unsigned short>(m, m + 64), expected) << std::hex << c.id;
        h.Finish();
    }
}

// ------------------------------------------------------------ invariants

TEST(ImxInvariants, RandomBadBlocks)
{
    std::mt19937 rng(36);
    for (unsigned long id : {kImx35, kImx25, kMecc}) {
        for (const Geometry& g : {ThisPartShortBlocks(kBlocks), Geometry::LargePage2k(kBlocks), Geometry::Bus16(kBlocks)}) {
            for (int round = 0; round < 3; ++round) {
                BadLists bad;
                for (auto& lane : bad) lane = RandomBlocks(rng, 1, kBlocks, 6);
                SchemeHarness h(Case("random", id, g, {{0, 15, 10}, {16, 39, 12}, {40, 63, 8}}, bad));
                h.Run();
                ExpectClean(h);
            }
        }
    }
}

}  // namespace
