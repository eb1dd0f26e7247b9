// "Skip Bad Blocks within PrivateArea": only the private area is laid out,
// skip-mapped from block 0; large-page devices only; the setting is
// required and bounded by the room the skip layout has.
#include <gtest/gtest.h>

#include "../skipfamily/SkipFamilyTestUtil.h"

namespace {

using namespace skipfamily;

constexpr unsigned long kPra = 0x6B;
const char* const kSetting = "Blocks of Private Area";

// The area length goes in as the setting while img stays a separate limit; the shorter of the two
// is what gets walked.
SchemeCase PraCase(std::string name, Geometry g, std::uint32_t img, unsigned long blocks,
                   std::array<std::vector<std::uint32_t>, 4> bad = {})
{
    SchemeCase c = MakeCase(std::move(name), kPra, g, img, std::move(bad));
    c.settings.push_back({kSetting, blocks});
    return c;
}

TEST(PrivateArea, InitializeChecks)
{
    struct Row {
        const char* name;
        Geometry g;
        bool withSetting;
        unsigned long blocks;
        const char* error;   // null: initialises
    };
    // On a 2048-block device 2008 is accepted and 2009 refused. 0xFFFFFFFF checks that a huge
    // value is refused rather than wrapping into the range, and 0 is valid.
    const Row rows[] = {
        {"this_part_224_spare", Geometry::ThisPart(64, 4), true, 10,
         "Only Large page devices supportted by this BBM now"},
        {"small_page", Geometry::SmallPage512(64, 4), true, 10, "Only Large page devices supportted by this BBM now"},
        {"missing", Geometry::LargePage2k(2048, 40), false, 0, "Missed Special Feature 'Blocks of Private Area'"},
        {"at_limit", Geometry::LargePage2k(2048, 40), true, 2008, nullptr},
        {"over_limit", Geometry::LargePage2k(2048, 40), true, 2009,
         "the value of 'Blocks of Private Area' is over range!"},
        {"beyond_32_bits", Geometry::LargePage2k(2048, 40), true, 0xFFFFFFFFul,
         "the value of 'Blocks of Private Area' is over range!"},
        {"zero", Geometry::LargePage2k(64, 4), true, 0, nullptr},
    };
    for (const Row& r : rows) {
        // The rows share one console, so it is emptied first; otherwise an earlier row's
        // destructor line could satisfy the check at the end of this one.
        ose_sim::ConsoleClear();
        // The "missing" row goes through MakeCase alone so that the setting is absent, which is an
        // error, unlike a setting of 0.
        SchemeCase c = r.withSetting ? PraCase(r.name, r.g, 4, r.blocks) : MakeCase(r.name, kPra, r.g, 4);
        SchemeHarness h(c);
        h.Construct();
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Bad blocking scheme = Skip Bad Blocks within PrivateArea"));
        if (r.error) {
            const auto e = HostErrorOf([&] { h.Initialize(); });
            EXPECT_EQ(e.code, 553) << r.name;
            EXPECT_EQ(e.text, r.error) << r.name;
            EXPECT_EQ(e.file, "bbm\\BBMgr_Skip_PrivateArea");
        } else {
            h.Initialize();
            EXPECT_TRUE(ConsoleHas("Blocks of Private Area=#" + std::to_string(r.blocks))) << r.name;
            // The image has 4 blocks, so an area of 2008 gives 4 and an area of 0 gives 0.
            EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), std::min<unsigned long>(4, r.blocks));
        }
        schemetest::ExpectClean(h);
        EXPECT_TRUE(ConsoleHas("BBMgr_Skip_PRA: dtor"));
    }
}

TEST(PrivateArea, OnlyThePrivateAreaIsWalked)
{
    struct Row {
        std::uint32_t img;
        unsigned long blocks;
        std::uint32_t walked;
    };
    // The first row is cut off by the area, the second by an image shorter than the area.
    for (const Row& r : {Row{100, 33, 33}, Row{20, 33, 20}}) {
        SchemeHarness h(PraCase("walk", Geometry::LargePage2k(128, 8), r.img, r.blocks));
        h.Run();
        EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), r.walked);
        EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), r.walked);
        ExpectSkipLayout(h, r.walked);
        for (int lane = 0; lane < 4; ++lane) {
            // No block is bad here, so the last walked block sits at its own number and the one
            // after it must stay unwritten.
            EXPECT_EQ(h.ProgrammedAt(lane, r.walked - 1), r.walked - 1);
            EXPECT_EQ(h.ProgrammedAt(lane, r.walked), -1) << "nothing past the private area";
        }
        schemetest::ExpectClean(h);
    }
}

TEST(PrivateArea, BadBlocksPushTheAreaUpwards)
{
    // Lane 0 has 30 good blocks below 32, and 32 is bad too, so logical 30, 31 and 32 go to 33, 34
    // and 35. On lane 2 the bad blocks 33 and 34 lie past the last logical block, 32, so nothing
    // moves.
    SchemeHarness h(PraCase("pushed", Geometry::LargePage2k(64, 8), 40, 33, {{{3, 10, 32}, {}, {33, 34}, {40}}}));
    h.Run();
    ExpectSkipLayout(h, 33);
    EXPECT_EQ(h.ProgrammedAt(0, 32), 35);
    EXPECT_EQ(h.ProgrammedAt(2, 32), 32);
    EXPECT_EQ(h.ProgrammedAt(1, 32), 32);
    schemetest::ExpectClean(h);
}

TEST(PrivateArea, BaseChecksAndRangeError)
{
    // Lane 0 fails for its bad block 0. Lane 1 has 12 good blocks for an area of 13 and fails too,
    // which leaves lanes 2 and 3, mask 0xC.
    SchemeHarness h(PraCase("base", Geometry::LargePage2k(16, 3), 16, 13, {{{0}, {1, 2, 3, 4}, {}, {15}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0xCu);
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Block 0 is bad on Skt4"));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "To many bad blocks on Skt3, need:5 blocks"));
    EXPECT_EQ(h.Translate(12)[3], 12u);
    // Lane 3 has block 15 bad, so its good blocks end at 14 and logical 15 has no place there.
    EXPECT_EQ(HostErrorOf([&] { h.Translate(15); }).code, 40) << "logical 15 runs past the device";
    schemetest::ExpectClean(h);
}

TEST(PrivateArea, RandomBadBlockListsKeepTheInvariants)
{
    const RandomGeometry geos[] = {
        {"large2k", Geometry::LargePage2k(48, 8), 40},
        // A 16-bit part with 64 spare words per page.
        {"bus16_large", Geometry{40, 32, 2048, 64, 16, 6}, 30},
    };
    for (const RandomGeometry& geo : geos)
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SchemeCase c = RandomCase(geo.label, kPra, geo.g, geo.img, seed * 7);
            // The areas run from 5 to 30 blocks, and the layout is checked up to the shorter of
            // image and area.
            const std::uint32_t area = seed * 5;
            c.settings.push_back({kSetting, area});
            SchemeHarness h(c);
            h.Run();
            EXPECT_EQ(h.Host().LanesInJob(), LanesLeftByBaseCheck(c)) << c.name;
            ExpectSkipLayout(h, std::min(c.imageBlocks, area));
            schemetest::ExpectClean(h);
        }
}

}   // namespace
