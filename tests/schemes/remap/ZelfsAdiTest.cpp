// "ADI With ZelFS System" (0xA3): the boot partition skip-mapped, user
// blocks replaced from the reserve's top, the map pages of every map block
// byte for byte with their spare codes, the smaller image, the boot
// partition's bad-block budget, the refused settings and the 16-bit bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LayoutTestUtil.h"
#include "SkipTestUtil.h"
#include "TableTestUtil.h"
#include "ZelfsTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using zelfstest::Bytes;

constexpr skiptest::CaseFor Plain{0xA3};

// Builds a job with both settings of this layout. Version 0 is passed on as 0, and ExpectLane then
// counts two map blocks. The default boot code of 5 blocks leaves three of the eight boot blocks
// as padding for bad ones.
SchemeCase Case(std::string name, Geometry g, std::uint32_t image, BadLists bad = {}, unsigned long version = 0,
                unsigned long bootCode = 5, unsigned lanes = 0xF)
{
    SchemeCase c = Plain(std::move(name), g, image, std::move(bad), lanes);
    c.settings = {{"ZelFS Version", version}, {"BootCode SizeBlock", bootCode}};
    return c;
}

// A name that is not listed gives 0, so a missing setting and one set to 0 look the same here.
unsigned long Setting(const SchemeCase& c, const char* name)
{
    for (const auto& [n, v] : c.settings)
        if (n == name) return v;
    return 0;
}

// Page p of map block j of a lane, from its entries alone.
Bytes MapPage(const Geometry& g, const std::vector<std::uint32_t>& entries, std::uint32_t j, std::uint32_t p,
              bool swap)
{
    // Rounded up: 6 entries take one page, 240 take two and 252 take three. The caller must keep p
    // below this count, or the slice would start past the end of the entries.
    const std::uint32_t pages = static_cast<std::uint32_t>((entries.size() + 119) / 120);
    const std::size_t first = std::size_t{p} * 120;
    // The last page may be only partly filled, so the end is cut to the list's size. MapTablePage
    // pads the remaining entries with FF.
    const std::vector<std::uint32_t> part(entries.begin() + static_cast<std::ptrdiff_t>(first),
                                          entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), first + 120)));
    // The first header word runs on across the map blocks while the second starts again in each.
    // With two pages a block, page 1 of map block 1 carries 3 and 1.
    Bytes page = zelfstest::MapTablePage(g.PageBytes(), p + j * pages, p, part);
    const std::size_t spare = std::size_t{g.page_words} * g.WordBytes();
    // The code covers the 512 table bytes in their unswapped order, so it must be taken before
    // Swap16. Its first address bit depends on the bus width.
    const Bytes code = zelfstest::WordCode(page.data(), g.word_bits == 16 ? 6 : 5);
    std::copy(code.begin(), code.end(), page.begin() + static_cast<std::ptrdiff_t>(spare + 8));
    page[spare + 14] = 0x00;   // the spare code of six 0xFF bytes: FF FF 00
    // Swapping comes last and covers the spare bytes too: on a swapped page the 00 set at spare
    // byte 14 ends up at byte 15.
    if (swap) zelfstest::Swap16(page);
    return page;
}

// Everything a lane in the job must hold: the boot blocks by the skip
// rule, the user blocks on their own numbers or replacements, the map
// pages on the map blocks and 0xFF pages after them.
void ExpectLane(SchemeHarness& h, int lane, bool swap = false)
{
    const SchemeCase& c = h.Case();
    const Geometry& g = c.geo;
    // Version 0 stands for two map blocks, so a device with a maximum of 4 bad blocks has a
    // reserve of 6.
    const std::uint32_t v = Setting(c, "ZelFS Version") ? static_cast<std::uint32_t>(Setting(c, "ZelFS Version")) : 2;
    const std::uint32_t bootCode = static_cast<std::uint32_t>(Setting(c, "BootCode SizeBlock"));
    const std::uint32_t e = g.blk_bad_max + v;
    // Logical map blocks start at the image's end less the reserve, while the physical reserve
    // below is counted from the device's end. The two agree only when the image fills the device.
    const std::uint32_t u = c.imageBlocks - e;
    const auto& bad = c.bad[static_cast<std::size_t>(lane)];
    const zelfstest::Reserve want = zelfstest::AdiReserve(g.dev_blocks, g.blk_bad_max, v, bad);
    const std::string where = c.name + " lane " + std::to_string(lane);
    // Boot blocks move up past bad ones instead of being replaced: with blocks 2, 3 and 6 bad,
    // logical 2, 3 and 4 land on 4, 5 and 7. Logical blocks from the boot code's end up to 7 must
    // not be programmed at all, hence -1.
    for (std::uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(h.ProgrammedAt(lane, k), k < bootCode ? static_cast<std::int64_t>(skiptest::NthGoodFrom(bad, 0, k)) : -1)
            << where << " boot " << k;
    // Only user blocks below u are looked up. With a smaller image, a bad block between u and the
    // physical reserve still has a replacement and a table entry, though no user block is written
    // to it.
    for (std::uint32_t k = 8; k < u; ++k) {
        const auto r = want.replacement.find(k);
        EXPECT_EQ(h.ProgrammedAt(lane, k), r == want.replacement.end() ? k : r->second) << where << " user " << k;
    }
    const std::uint32_t pages = (e + 119) / 120;
    for (std::uint32_t j = 0; j < v; ++j) {
        const std::uint32_t blk = want.mapBlocks[j];
        EXPECT_EQ(h.ProgrammedAt(lane, u + j), blk) << where << " map " << j;
        // Every page of the map block is compared, so stray data after the table pages would show
        // as well.
        for (std::uint32_t p = 0; p < g.pages_per_blk; ++p) {
            const Bytes expect = p < pages ? MapPage(g, want.entries, j, p, swap) : Bytes(g.PageBytes(), 0xFF);
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, blk, p), expect), -1)
                << where << " map block " << blk << " page " << p;
        }
    }
}

TEST(ZelfsAdi, MapPagesOfTwoHundredFortyEntries)
{
    // E = 238 + 2: two map pages a map block, sequence numbers 0 1 | 2 3.
    const Geometry g{512, 4, 512, 16, 8, 238};
    // The reserve starts at 512 - 240 = 272. Lane 1 loses its first map candidate, lane 2 the two
    // top blocks, which sends block 100 to 509, and lane 3 has all its bad blocks in the boot
    // partition.
    const BadLists bad = {{{}, {9, 272, 300}, {100, 510, 511}, {2, 3, 6}}};
    SchemeHarness h(Case("e240", g, 512, bad));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) ExpectLane(h, lane);
    const Bytes seq = tabletest::Programmed(h, 1, 274, 1);
    ASSERT_FALSE(seq.empty());
    EXPECT_EQ(Bytes(seq.begin(), seq.begin() + 12), (Bytes{0x0E, 0xC7, 0xB3, 0x5D, 3, 0, 0, 0, 1, 0, 0, 0}));
    // Entry 239 (block 511) replaces 9; entries 0-2: bad 272, map 273, 274.
    EXPECT_EQ(Bytes(seq.begin() + 12 + 4 * 119, seq.begin() + 12 + 4 * 120), (Bytes{0x09, 0, 0, 0}));
    const Bytes first = tabletest::Programmed(h, 1, 273, 0);
    EXPECT_EQ(Bytes(first.begin() + 4, first.begin() + 24),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00}));
    // Spare bytes 11 to 15, just after the three code bytes at 8 to 10: only byte 14 differs from
    // FF.
    EXPECT_EQ(Bytes(first.begin() + 512 + 11, first.begin() + 512 + 16), (Bytes{0xFF, 0xFF, 0xFF, 0x00, 0xFF}));
    EXPECT_EQ(h.ProgrammedAt(3, 2), 4);
    EXPECT_EQ(h.ProgrammedAt(3, 4), 7);
    // Blocks 5 and 7 lie past the five boot-code blocks and leave the selection; 272 and 273 are
    // the logical map blocks and must be in it.
    for (const char* change : {"map 1 block 5 out", "map 1 block 7 out", "map 1 block 272 in", "map 0 block 273 in"})
        EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), change)) << change;
    schemetest::ExpectClean(h);
}

TEST(ZelfsAdi, ReserveWalksPassMapAndBadBlocks)
{
    // A bad first candidate is passed over, not replaced; replacements
    // never reach a map block; every bad reserved block is marked bad.
    const BadLists bad = {{{20, 58, 62}, {10, 11, 12, 13}, {9, 10, 11, 60}, {59}}};
    SchemeHarness h(Case("reserve", Geometry{64, 2, 512, 16, 8, 4}, 64, bad));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) ExpectLane(h, lane);
    // The reserve is 58 to 63. Lane 0 has 58 bad, so 59 and 60 hold the map and 20 takes 63. Its
    // entries read bad, map, map, free, bad, 20, followed by the FF padding of an unused entry.
    EXPECT_EQ(h.ProgrammedAt(0, 20), 63);
    const Bytes lane0 = tabletest::Programmed(h, 0, 59, 0);
    EXPECT_EQ(Bytes(lane0.begin() + 12, lane0.begin() + 40),
              (Bytes{0xF9, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                     0xF9, 0xFF, 0xFF, 0x00, 0x14, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Lane 1 uses the reserve up: blocks 10 to 13 take 63, 62, 61 and 60, and the last one stops
    // right above map block 59.
    EXPECT_EQ(h.ProgrammedAt(1, 13), 60);
    schemetest::ExpectClean(h);
}

TEST(ZelfsAdi, SmallerImageWritesMapPagesToTheReserve)
{
    // U = 48 - 6: logical 42 and 43 are the map blocks 58 and 59.
    SchemeHarness h(Case("image48", Geometry{64, 2, 512, 16, 8, 4}, 48, {{{42}, {}, {58}, {}}}));
    h.Run();
    for (int lane = 0; lane < 4; ++lane) {
        ExpectLane(h, lane);
        // Physical block 43 is good on each lane and must still stay empty, since logical 43
        // belongs to the reserve.
        EXPECT_TRUE(tabletest::Programmed(h, lane, 43, 0).empty()) << lane;
    }
    EXPECT_EQ(h.ProgrammedAt(2, 42), 59);
    EXPECT_EQ(h.ProgrammedAt(2, 43), 60);
    for (const char* change : {"map 1 block 42 in", "map 0 block 42 in", "map 1 block 43 in", "map 0 block 43 in"})
        EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), change)) << change;
    schemetest::ExpectClean(h);
}

// The boot partition tolerates 8 less the boot-code size in bad blocks. Five blocks with 1, 2 and
// 7 bad just fit on 0, 3, 4, 5 and 6; a fourth bad block fails the lane. Bad blocks 8 and 9 lie
// outside and do not count.
TEST(ZelfsAdi, BootPartitionBadBlockBudget)
{
    struct Boot {
        const char* name;
        unsigned long bootCode;
        std::vector<std::uint32_t> bad;
        const char* line;   // the failing lane's log line, or none
    };
    const Boot cases[] = {
        {"eight_one_bad", 8, {3}, "There are too many bad blocks in boot partition on the device need:1 blocks of padding on DUT3 \n"},
        {"five_four_bad", 5, {1, 2, 3, 4}, "There are too many bad blocks in boot partition on the device need:4 blocks of padding on DUT3 \n"},
        {"five_three_bad", 5, {1, 2, 7}, nullptr},
        {"eight_none_bad", 8, {8, 9}, nullptr},
    };
    for (const Boot& b : cases) {
        BadLists bad;
        bad[1] = b.bad;
        SchemeHarness h(Case(b.name, Geometry{64, 2, 512, 16, 8, 4}, 64, bad, 0, b.bootCode));
        h.Construct();
        h.Initialize();
        if (b.line) {
            // Detect returns false while other lanes can go on, even though this lane has failed.
            EXPECT_FALSE(h.Detect()) << b.name;
            skiptest::ExpectOnlyLaneFailed(h, 0x2, b.line);
            for (const sim::FailReport& f : h.Host().FailReports()) {
                EXPECT_EQ(f.op, 6) << b.name;
                EXPECT_EQ(f.address, 0u) << b.name;
                // The reported value is 1 whether one or four blocks of padding are needed, so it
                // is not the bad-block count.
                EXPECT_EQ(f.value, 1u) << b.name;
            }
        } else {
            h.RunJob();
            EXPECT_TRUE(h.Host().FailReports().empty()) << b.name;
            for (int lane = 0; lane < 4; ++lane) ExpectLane(h, lane);
        }
        schemetest::ExpectClean(h);
    }
}

TEST(ZelfsAdi, NoSocketLeftAfterTheBootCheckEndsTheJob)
{
    // Two lanes only, each with one bad boot block and no padding left by a boot code of 8 blocks.
    // Both drop out, and Detect returns true to end the job.
    SchemeHarness h(Case("none_left", Geometry{64, 2, 512, 16, 8, 4}, 64, {{{2}, {3}, {}, {}}}, 0, 8, 0x3));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

TEST(ZelfsAdi, RefusedSettings)
{
    struct Refused {
        const char* name;
        SchemeCase c;
        const char* text;
    };
    const Geometry g{64, 2, 512, 16, 8, 4};
    // The whole settings list is replaced to leave the version out. A version of 0 is accepted
    // elsewhere, but an absent one is refused.
    SchemeCase missing = Case("missing", g, 64);
    missing.settings = {{"BootCode SizeBlock", 5}};
    // The limits are missed narrowly: 9 boot blocks against 8, image 65 against 64, a reserve of 4
    // + 61 = 65 blocks on 64, and 13 - 6 = 7, one below the first user block.
    const Refused cases[] = {
        // More boot-code blocks than the partition holds.
        {"boot9", Case("boot9", g, 64, {}, 0, 9), "bootloader block size exceeds boot partition"},
        {"image_past_device", Case("image65", g, 65), "Image blks exceed device blks"},
        {"reserve_past_device", Case("v61", g, 64, {}, 61), "RBA area exceeds device size."},
        // U = 13 - 6 would put map blocks inside the boot partition.
        {"image_below_reserve", Case("image13", g, 13), "Image blks too few for boot partition and RBA area"},
        // 252 entries need three map pages on two-page blocks.
        {"map_pages", Case("pages", Geometry{512, 2, 512, 16, 8, 250}, 512), "Map table exceeds map block size"},
        {"missing", missing, "Missing parameter: ZelFS Version"},
    };
    for (const Refused& r : cases) remaptest::ExpectRefused(r.c, r.text);
}

TEST(ZelfsAdi, PagesPastTheMapBlocksAreAnAssertion)
{
    SchemeHarness h(Case("assert", Geometry{64, 2, 512, 16, 8, 4}, 64));
    h.Construct();
    h.Initialize();
    h.Detect();
    // Logical map blocks are 58 and 59, so block 60 asks for copy index 2, the first one out of
    // range.
    const sim::HostError e = skiptest::HostErrorOf([&] { tabletest::PageFor(h, 0, 60, 0); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0");
    EXPECT_EQ(e.file, "bbm\\BBMgr_ZelFS_ADI");
    schemetest::ExpectClean(h);
}

TEST(ZelfsAdi, SixteenBitBusSwapsUnlessTheHostDeliversDeviceOrder)
{
    for (int flag : {0, 1}) {
        SchemeHarness h(Case("bus16 flag " + std::to_string(flag), Geometry::Bus16(64, 6), 64, {{{20}, {}, {56}, {}}}));
        // The flag has to be set before the job runs. With 0 the table's leading 0E C7 is expected
        // as C7 0E, with 1 in table order.
        h.Host().SetSystemFlag(8, flag);
        h.Run();
        for (int lane = 0; lane < 4; ++lane) ExpectLane(h, lane, flag == 0);
        const Bytes p = tabletest::Programmed(h, 0, 56, 0);
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p[0], flag == 0 ? 0xC7 : 0x0E) << flag;
        schemetest::ExpectClean(h);
    }
}

TEST(ZelfsAdi, RandomBadBlocksKeepTheInvariants)
{
    struct Run {
        const char* name;
        Geometry geo;
        std::uint32_t image;
        int flag;
    };
    for (const Run& r : {Run{"this_part", Geometry{256, 2, 4096, 224, 8, 20}, 256, 0},
                         Run{"this_part_image_220", Geometry{256, 2, 4096, 224, 8, 20}, 220, 0},
                         Run{"bus16_flag0", Geometry{128, 2, 1024, 32, 16, 10}, 128, 0},
                         Run{"bus16_flag1", Geometry{128, 2, 1024, 32, 16, 10}, 128, 1}}) {
        const bool swap = r.geo.word_bits == 16 && r.flag == 0;
        tabletest::RandomInvariants(
            r.name, Case(r.name, r.geo, r.image), 6, [&](SchemeHarness& h) { h.Host().SetSystemFlag(8, r.flag); },
            [&](SchemeHarness& h) {
                // Random bad blocks can exceed the boot partition's padding and put a lane out of
                // the job, so only the lanes still in it are compared.
                for (int lane = 0; lane < 4; ++lane)
                    if (h.Host().LanesInJob() >> lane & 1u) ExpectLane(h, lane, swap);
            });
    }
}

}  // namespace
