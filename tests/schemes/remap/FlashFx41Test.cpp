// "Datalight FlashFX Pro 4.1" (0xD2) and "FlashFX Pro 4.1 with OMAP"
// (0xD4): the FlashFX Pro 3.0 layout with their own spare bytes on BMP
// page 0, their settings and the on-chip ECC blocks, on the harness.
#include <gtest/gtest.h>

#include "FlashFxBmpBase.h"
#include "FlashFxCodesReference.h"
#include "FlashFxTestUtil.h"

namespace {

using namespace flashfxtest;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

// Runs both ids through the harness and compares whole programmed pages with pages built here from
// the shared test helpers. An expected page starts as the plain 3.0 BMP page; status byte, sector
// codes or a cleared byte are then laid over its spare area. Tests that look at pages use Run,
// while those that read only the job log stop after Initialize. The last test replaces fixed
// expectations with random bad blocks over several geometries.
constexpr unsigned long kV41 = 0xD2, kOmap = 0xD4;
// 256 blocks of this part: R = 6, no bad blocks, the pair on 254 and 255.
const Geometry kGeo = Geometry::ThisPart(256);
// Copy 0 is expected on this block and copy 1 on the next, 255. This holds only for lanes whose
// top blocks are good, since a bad block there moves the pair down.
constexpr std::uint32_t kLower = 254;

// The 3.0 page of a device without bad blocks.
Bytes PlainPage(const Geometry& g, int copy)
{
    // Two entries suffice because nothing is replaced; a lane with a replaced block would carry a
    // further kRepl entry and need its own page.
    return BmpPage(g, StandardFields(g, Reserved(g)), copy, {{0, kBmp}, {1, kBmp}});
}

// Sector s's stored code: bits 14-21, 6-13, then bits 0-5 above two ones.
void PutSectorEcc(Bytes& page, std::uint32_t main, unsigned s, unsigned at)
{
    // The code covers the main area only, so later writes to the spare bytes don't change it,
    // while a change to the main area must come before this call. Worked example: a code of
    // 0x012345 is stored as 04, 8D, 17, the last being 5 shifted up by two with both low bits set.
    const Bytes sector(page.begin() + 512 * s, page.begin() + 512 * (s + 1));
    const std::uint32_t e = flashfxref::DclReference(sector);
    page[main + at] = static_cast<std::uint8_t>(e >> 14);
    page[main + at + 1] = static_cast<std::uint8_t>(e >> 6);
    page[main + at + 2] = static_cast<std::uint8_t>((e & 0x3F) << 2 | 3);
}

// One group of settings with the spare bytes it should produce; whatever is not listed must stay
// as in the plain page. A sector may appear twice in eccAt, because the codes are stored in two
// copies.
struct SpareCase {
    const char* name;
    Settings settings;
    int status;                                            // -1: none
    std::vector<std::pair<unsigned, unsigned>> eccAt;      // (sector, first spare byte)
};

TEST(FlashFx41, BmpPageSpareByCase)
{
    // With positions 20 and 8, four sectors take 12 bytes per copy: 8-19 and 20-31, adjacent but
    // not overlapping. Position 222 is refused because three bytes from there would pass the last
    // spare byte, 223, so the default of 12 stays.
    const SpareCase cases[] = {
        {"defaults", {}, 7, {{0, 12}, {0, 8}}},
        {"ecc_20_and_8", {{"ECC1 store from", 20}, {"ECC2 store from", 8}}, 7,
         {{0, 20}, {1, 23}, {2, 26}, {3, 29}, {0, 8}, {1, 11}, {2, 14}, {3, 17}}},
        {"hardware_ecc", {{"Hardware ECC", 1}}, 3, {}},
        {"header_ecc_off", {{"FlashFX: Header ECC", 0}}, -1, {}},
        // Past spare - 3: ignored.
        {"ecc1_past_spare", {{"ECC1 store from", 222}}, 7, {{0, 12}, {0, 8}}},
        {"status_moved", {{"Block Status Position", 100}}, 100, {{0, 12}, {0, 8}}},
        // Outside the spare area: no status byte.
        {"status_outside", {{"Block Status Position", 224}}, -1, {{0, 12}, {0, 8}}},
    };
    const std::uint32_t main = kGeo.page_words;
    for (const SpareCase& c : cases) {
        // Of the 20 image blocks the last R = 6 are the reserved part, so logical 14 and 15 stand
        // for the BMP pair that lands on 254 and 255.
        SchemeCase sc = Case(kV41, c.name, kGeo, 20);
        sc.settings = c.settings;
        SchemeHarness h(sc);
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty()) << c.name;
        for (int copy = 0; copy < 2; ++copy) {
            Bytes want = PlainPage(kGeo, copy);
            // A status of -1 has to be skipped, as it would otherwise index the last main byte.
            if (c.status >= 0) want[main + c.status] = 0x0F;
            for (const auto& [sector, at] : c.eccAt) PutSectorEcc(want, main, sector, at);
            const Bytes got = tabletest::Programmed(h, 0, kLower + copy, 0);
            EXPECT_EQ(tabletest::FirstDiff(got, want), -1) << c.name << " copy " << copy;
            // A second request gives the same bytes.
            EXPECT_EQ(tabletest::PageFor(h, 1, 14 + copy, 0), got) << c.name;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(FlashFx41, JobLogNamesWhereTheBytesGo)
{
    struct LogCase {
        const char* name;
        Settings settings;
        std::vector<std::string> lines;
    };
    const LogCase cases[] = {
        {"defaults", {},
         {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.",
          "Block Status is stored at #7th byte of spare area, 0 based. will be updated"}},
        {"hardware", {{"Hardware ECC", 1}},
         {"HW ECC will be used for the header.",
          "Block Status is stored at #3th byte of spare area, 0 based. will be updated"}},
    };
    for (const LogCase& c : cases) {
        SchemeCase sc = Case(kV41, c.name, kGeo, 20);
        sc.settings = c.settings;
        SchemeHarness h(sc);
        h.Construct();
        h.Initialize();
        for (const std::string& line : c.lines) EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), line)) << line;
        // 14 is the 20 image blocks less the 6 reserved ones, and 4320 is the page with its 224
        // spare bytes: 3870720 bytes in all.
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Max user data size = " + std::to_string(4320u * 64 * 14) + " bytes"));
        schemetest::ExpectClean(h);
    }
}

// The replacements and translation are the 3.0 scheme's.
TEST(FlashFx41, ReplacementsAsTheBaseScheme)
{
    for (unsigned long id : {kV41, kOmap}) {
        // On lane 0 the pair holds 254 and 255, so bad block 3 goes to 253. On lane 1 block 255 is
        // bad, the pair drops to 253 and 254, and block 3 goes to 252. Logical 14 follows the
        // lower block of the pair, hence 253.
        SchemeHarness h(Case(id, "replacements", kGeo, 20, {{{3}, {3, 255}, {}, {}}}));
        h.Run();
        EXPECT_EQ(h.ProgrammedAt(0, 3), 253);
        EXPECT_EQ(h.ProgrammedAt(1, 3), 252);
        EXPECT_EQ(h.ProgrammedAt(1, 14), 253);
        EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 14));
        schemetest::ExpectClean(h);
    }
}

TEST(FlashFx41Omap, OnChipEccFromItsBlockAndByte3Cleared)
{
    struct OmapCase {
        const char* name;
        Settings settings;
        std::uint32_t onChipFrom;
    };
    const OmapCase cases[] = {{"defaults", {}, 4}, {"from_10", {{"OMAP ECC Block Cnt", 10}}, 10}};
    for (const OmapCase& c : cases) {
        SchemeCase sc = Case(kOmap, c.name, kGeo, 20);
        sc.settings = c.settings;
        SchemeHarness h(sc);
        h.Run();
        // Each image block is asked, so the switch is checked on both sides: with the default,
        // block 3 reports off and block 4 on.
        for (int block = 0; block < 20; ++block)
            EXPECT_EQ(h.Scheme()->QueryExpOnChipECCState(block), static_cast<std::uint32_t>(block) >= c.onChipFrom)
                << c.name << " " << block;
        for (int copy = 0; copy < 2; ++copy) {
            Bytes want = PlainPage(kGeo, copy);
            // This is the only difference from the plain page: neither a 0x0F status nor sector
            // codes are expected for this id.
            want[kGeo.page_words + 3] = 0x00;
            EXPECT_EQ(tabletest::Programmed(h, 2, kLower + copy, 0), want) << c.name << " copy " << copy;
        }
        schemetest::ExpectClean(h);
    }
}

// On a 16-bit bus the cleared byte is byte 3 of the little-endian image:
// the page is the 2048 + 64-byte part's page with byte pairs exchanged.
TEST(FlashFx41Omap, Bus16ClearsByte3OfTheLittleEndianImage)
{
    const Geometry g = Geometry::Bus16(256);
    SchemeHarness h(Case(kOmap, "bus16", g, 20));
    h.Run();
    Bytes want = PlainPage(Geometry::LargePage2k(256), 0);
    // The byte is cleared before the exchange, so it ends up at offset 2050 of the programmed
    // page.
    want[2048 + 3] = 0x00;
    EXPECT_EQ(tabletest::Programmed(h, 0, kLower, 0), PairsExchanged(want));
    schemetest::ExpectClean(h);
}

TEST(FlashFx41Omap, EccStorePositionIsCheckedAgainstTheSectorCodes)
{
    // The value set, the position the scheme should go on with, and whether it warns. A refused
    // value falls back to 2 instead of being cut to the limit.
    struct PosCase {
        unsigned long value;
        unsigned kept;
        bool warned;
    };
    // 224 spare bytes and 8 sectors: the limit is 200.
    for (const PosCase& c : {PosCase{200, 2, true}, PosCase{199, 199, false}, PosCase{5, 5, false}}) {
        // Eight codes of three bytes need 24 of the 224 spare bytes, which gives 200. That value
        // is itself refused, so 199 is the largest one kept.
        SchemeCase sc = Case(kOmap, "store_" + std::to_string(c.value), kGeo, 20);
        sc.settings = {{"ECC store from", c.value}};
        SchemeHarness h(sc);
        h.Construct();
        h.Initialize();
        const auto& log = h.Host().JobLog();
        EXPECT_EQ(skiptest::LogHas(log, "WARNNING! The value " + std::to_string(c.value) +
                                            " of [ECC store from] is invalid, max #199 allowed\n"),
                  c.warned);
        EXPECT_TRUE(skiptest::LogHas(
            log, "OMAP ECC result store from #" + std::to_string(c.kept) + " byte of spare area, 0 based.\n"));
        schemetest::ExpectClean(h);
    }
}

TEST(FlashFx41, RandomBadBlocksKeepTheInvariants)
{
    const Geometry geos[] = {Geometry::ThisPart(256, 6), Geometry::LargePage2k(256, 6),
                             Geometry::SmallPage512(256, 6), Geometry::Bus16(256, 6)};
    for (unsigned long id : {kV41, kOmap})
        for (const Geometry& g : geos) {
            // The page size in words keeps the runs apart, for instance random_210_4096 and
            // random_210_512.
            const std::string name = "random_" + std::to_string(id) + "_" + std::to_string(g.page_words);
            tabletest::RandomInvariants(name, Case(id, name, g, 24), 4, {}, {}, g.dev_blocks - 10);
        }
}

}  // namespace
