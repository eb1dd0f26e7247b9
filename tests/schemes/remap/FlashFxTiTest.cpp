// "TI X-Loader and FFX3.0" (0x8D): the two boot windows with their
// paddings, the file-system partition remapped into the reserved area with
// its partition-relative BMP page, the lanes that fail and the windows it
// refuses, on the harness.
#include <gtest/gtest.h>

#include "FlashFxBmpBase.h"
#include "FlashFxTestUtil.h"

namespace {

using namespace flashfxtest;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

constexpr unsigned long kId = 0x8D;
// This part's 2048 blocks with two pages each (the header values depend on
// the blocks), the engine's R = 40; an image to block 210 leaves 170 user
// blocks.
const Geometry kGeo{2048, 2, 4096, 224, 8, 40};
constexpr std::uint32_t kImage = 210;


// The partition's page: B = N - F, RB = 3 B / 128.
Bytes TiPage(std::uint32_t f, int copy, const std::map<std::uint32_t, std::uint32_t>& entries)
{
    const std::uint32_t b = kGeo.dev_blocks - f, rb = b * 3 / 128;
    return BmpPage(kGeo, {b - rb, (kGeo.page_words * kGeo.pages_per_blk) & 0xFFFF, rb}, copy, entries);
}

TEST(FlashFxTi, DefaultsWithoutBadBlocks)
{
    SchemeHarness h(Case(kId, "defaults", kGeo, kImage));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    for (std::uint32_t l = 0; l < 52; ++l) EXPECT_EQ(h.ProgrammedAt(0, l), l);
    EXPECT_EQ(h.ProgrammedAt(0, 52), -1);
    for (std::uint32_t l = 53; l < 109; ++l) EXPECT_EQ(h.ProgrammedAt(0, l), l);
    for (std::uint32_t l = 109; l < 165; ++l) EXPECT_EQ(h.ProgrammedAt(0, l), -1) << l;
    for (std::uint32_t l = 165; l < 170; ++l) EXPECT_EQ(h.ProgrammedAt(0, l), l);
    const Bytes page = tabletest::Programmed(h, 0, 2047, 0);
    EXPECT_EQ(page, TiPage(165, 1, {{0, kBmp}, {1, kBmp}}));
    EXPECT_EQ(tabletest::Le32(&page[8]), 0x8000072Fu);
    EXPECT_EQ(tabletest::Le16(&page[26]), 0x002Cu);
    const auto& log = h.Host().JobLog();
    for (const char* line : {"1st ptn, start at blk #0, total #52 blks\n", "2nd ptn, start at blk #53, total #56 blks\n",
                             "FFX ptn, start at blk #165\n"})
        EXPECT_TRUE(skiptest::LogHas(log, line)) << line;
    for (const char* change : {"map 1 block 52 out", "map 1 block 109 out", "map 1 block 164 out", "map 1 block 170 in"})
        EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), change)) << change;
    schemetest::ExpectClean(h);
}

// Lane 0: bad 10 in window 1; lane 1: bad 52 in padding 1; lane 2: bad
// file-system blocks 200 and 201; lane 3: two bad blocks in window 1.
TEST(FlashFxTi, WindowsPaddingAndFileSystemReplacements)
{
    SchemeHarness h(Case(kId, "lanes", kGeo, 250, {{{10}, {52}, {200, 201}, {10, 20}}}));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(
        h, 0x8, "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT1 \n");
    for (std::uint32_t l = 10; l < 52; ++l) EXPECT_EQ(h.ProgrammedAt(0, l), l + 1);
    EXPECT_EQ(h.ProgrammedAt(1, 53), 53);
    EXPECT_EQ(h.ProgrammedAt(1, 51), 51);
    EXPECT_EQ(h.ProgrammedAt(2, 200), 2045);
    EXPECT_EQ(h.ProgrammedAt(2, 201), 2044);
    EXPECT_EQ(tabletest::Programmed(h, 2, 2046, 0), TiPage(165, 0, {{0, kBmp}, {1, kBmp}, {2, 0x00000023}, {3, 0x80000024}}));
    schemetest::ExpectClean(h);
}

struct WalkCase {
    const char* name;
    Settings settings;
    std::vector<std::uint32_t> bad;
    std::string line;
};

// Walks that the counts let through but that would leave their area (two
// logical blocks on one physical block).
TEST(FlashFxTi, WalksNeverLeaveTheirArea)
{
    const WalkCase cases[] = {
        {"leading_into_window_1", {{"TI Parition: 1st Image Start Block", 4}, {"TI Partition: 1st Image Code Size (blocks)", 48}},
         {1}, "There are too many bad blocks in Image 1 on the device need:1 blocks of padding on DUT3 \n"},
        {"window_2_onto_fs", {{"TI Partition: 2nd Image Code Size (blocks)", 112}}, {53},
         "There are too many bad blocks in Image 2 on the device need:0 blocks of padding on DUT3 \n"},
    };
    for (const WalkCase& w : cases) {
        SchemeCase c = Case(kId, w.name, kGeo, kImage, {{{}, w.bad, {}, {}}});
        c.settings = w.settings;
        SchemeHarness h(c);
        h.Run();
        skiptest::ExpectOnlyLaneFailed(h, 0x2, w.line);
        schemetest::ExpectClean(h);
    }
}

struct RefusedCase {
    const char* name;
    Settings settings;
    const char* text;
};

TEST(FlashFxTi, WindowsItRefuses)
{
    const RefusedCase cases[] = {
        {"order", {{"TI Partition: 2nd Image Start Block", 0}, {"TI Parition: 1st Image Start Block", 0}},
         "Image 1 followed by 2 then File System"},
        {"fs_below_2nd", {{"TI Partition: FS Image Start Block", 53}}, "Image 1 followed by 2 then File System"},
        {"code_1_too_big", {{"TI Partition: 1st Image Code Size (blocks)", 54}}, "Image 1 code size exceeds its window"},
        {"code_2_too_big", {{"TI Partition: 2nd Image Code Size (blocks)", 113}}, "Image 2 code size exceeds its window"},
        {"fs_past_user_area", {{"TI Partition: FS Image Start Block", 170}}, "FS Image Start Block beyond the user area"},
    };
    for (const RefusedCase& r : cases) {
        SchemeCase c = Case(kId, r.name, kGeo, kImage);
        c.settings = r.settings;
        SchemeHarness h(c);
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << r.name;
        EXPECT_EQ(e.text, r.text) << r.name;
        schemetest::ExpectClean(h);
    }
}

TEST(FlashFxTi, RandomBadBlocksKeepTheInvariants)
{
    // Small windows on 256 blocks: 0-3 leading, 4-9 (8 code), 10-19 (8), FS from 20.
    const Settings small = {{"TI Parition: 1st Image Start Block", 4},  {"TI Partition: 1st Image Code Size (blocks)", 4},
                            {"TI Partition: 2nd Image Start Block", 10}, {"TI Partition: 2nd Image Code Size (blocks)", 8},
                            {"TI Partition: FS Image Start Block", 20}};
    for (const Geometry& g : {Geometry::ThisPart(256, 6), Geometry::LargePage2k(256, 6), Geometry::SmallPage512(256, 6),
                              Geometry::Bus16(256, 6)}) {
        const std::string name = "random_" + std::to_string(g.page_words) + "_" + std::to_string(g.word_bits);
        SchemeCase c = Case(kId, name, g, 40);
        c.settings = small;
        tabletest::RandomInvariants(name, c, 6, {}, {}, 1);
        tabletest::RandomInvariants(name + "_top", c, 6, {}, {}, g.dev_blocks - 10);
    }
}

}  // namespace
