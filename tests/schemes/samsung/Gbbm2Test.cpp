// "Samsung GBBM2" (0x21): the PCB blocks and pages, replacements in the
// RBA, the settings and area checks, the page geometries and the 16-bit
// byte order, on the harness.
#include <gtest/gtest.h>

#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kId = 0x21;
// The tests build their cases through this one object, so they all select the scheme by the same
// id.
constexpr skiptest::CaseFor Case{kId};

// The worked example's areas on a 2048-block device.
constexpr Areas kExample{0x0100, 0x07C0, 64, 0};
// A small device: unlocked from 16, RBA 48-63.
constexpr Areas kSmall{16, 48, 16, 0};

// Takes the case by value and hands back the changed copy, so it can wrap a `Case(...)` expression
// inside a harness constructor.
SchemeCase WithSettings(SchemeCase c, const Settings& s)
{
    c.settings = s;
    return c;
}

// The ULOCKPCH or LOCKPCHD page of 512 + 16 bytes with its address spare.
Bytes HeaderPage512(const Geometry& g, const char* text, std::uint32_t block, std::uint32_t address)
{
    // Start from a blank page so that bytes outside the header and the spare are compared as well.
    // The spare begins at byte 512, right behind the main area.
    Bytes p = Blank(g);
    PutHeader(p, text, block);
    PutSmallSpare(p, 512, true, address);
    return p;
}

// Expected map page of 512 + 16 bytes. Entries name absolute replacement blocks, and `rbaStart`
// turns them into offsets: {0x105, 0x7C2} with an RBA start of 0x7C0 is stored as 0x105 and 2.
// Only the unlocked map has an address in its spare, so the locked one is built with `withAddress`
// false.
Bytes MapPage512(const Geometry& g, const std::vector<MapEntry>& e, std::uint32_t rbaStart, bool withAddress,
                 std::uint32_t address = 0)
{
    Bytes p = Blank(g);
    PutMapPart(p, 0, e, rbaStart);
    PutSmallSpare(p, 512, withAddress, address);
    return p;
}

// Compares whole pages, spare included, so a stray byte anywhere in a PCB block shows up. Each
// lane has its own bad-block list, which lets one run cover four replacement situations.
TEST(Gbbm2, WorkedExampleByteForByte)
{
    const Geometry g = Geometry::SmallPage512(2048, 61);
    // 72 image blocks: 8 data blocks. Lane 0 is the example; lane 1 has a
    // bad data block, lane 2 a bad RBA start, lane 3 a bad block in the RBA.
    SchemeCase c = WithSettings(Case("example", g, 72, {{{0x40, 0x105}, {3}, {0x7C0}, {0x7C2, 0x105}}}),
                                Gbbm2Settings(kExample));
    SchemeHarness h(c);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    auto* s = static_cast<SamsungRbaBase*>(h.Scheme());
    // The 8 data blocks are followed by three PCB blocks, logical 8 to 10, which gives 11 to
    // program. This scheme reads back only the 8 data blocks.
    ASSERT_EQ(h.Scheme()->NumBlocksProgGet(), 11u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 8u);
    // Slots 0 and 1 take the first two RBA blocks and slot 2 the last one, 0x7C0 + 64 - 1 = 0x7FF.
    // Replacements have to fit between them.
    EXPECT_EQ(s->SlotBlock(0, 0), 0x7C0u);
    EXPECT_EQ(s->SlotBlock(1, 0), 0x7C1u);
    EXPECT_EQ(s->SlotBlock(2, 0), 0x7FFu);

    // Spare addresses count pages, not blocks. With 32 pages per block, 0x7C0 * 32 = 0xF800 and
    // 0x7FF * 32 = 0xFFE0.
    const std::uint32_t ulockAddr = 0x7C0 * 32, lockAddr = 0x7FF * 32;
    // Lane 0: the example's pages.
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7C0, 0), HeaderPage512(g, "ULOCKPCH", 0x7C1, ulockAddr));
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7C0, 1), HeaderPage512(g, "ULOCKPCH", 0x7C1, ulockAddr));
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7C0, 2), Blank(g));
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7C0, 3), Blank(g));
    // The map's spare address is the header's plus 2. It stays the same on pages 4 to 31 and does
    // not follow the page number.
    const Bytes unlocked = MapPage512(g, {{0x105, 0x7C2}}, 0x7C0, true, ulockAddr + 2);
    // Entries start at byte 4, low byte first: 05 01 is the bad block 0x105, and 02 00 is the
    // replacement's offset, 0x7C2 - 0x7C0 = 2.
    EXPECT_EQ(unlocked[4], 0x05);
    EXPECT_EQ(unlocked[5], 0x01);
    EXPECT_EQ(unlocked[6], 0x02);
    EXPECT_EQ(unlocked[7], 0x00);
    for (std::uint32_t p = 4; p < 32; ++p) EXPECT_EQ(tabletest::Programmed(h, 0, 0x7C0, p), unlocked) << p;
    // UPCB#2 takes up an RBA block but gets no header and no map, so the first free block for an
    // unlocked replacement is still 0x7C2.
    for (std::uint32_t p = 0; p < 32; ++p) EXPECT_EQ(tabletest::Programmed(h, 0, 0x7C1, p), Blank(g)) << p;
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7FF, 0), HeaderPage512(g, "LOCKPCHD", 0x7FF, lockAddr));
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7FF, 1), HeaderPage512(g, "LOCKPCHD", 0x7FF, lockAddr));
    // Unlike the UPCB, whose pages 2 and 3 stay blank, the LPCB has image data there. It is
    // logical block 10, so the pages come from image block 10.
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7FF, 2), h.ImagePage(10, 2));
    EXPECT_EQ(tabletest::Programmed(h, 0, 0x7FF, 3), h.ImagePage(10, 3));
    // Block 0x40 lies below the unlocked start 0x100 and so goes into the locked map. The block
    // under the LPCB replaces it, with offset 0x7FE - 0x7C0 = 0x3E.
    const Bytes locked = MapPage512(g, {{0x40, 0x7FE}}, 0x7C0, false);
    EXPECT_EQ(Bytes(locked.begin() + 4, locked.begin() + 8), (Bytes{0x40, 0x00, 0x3E, 0x00}));
    for (std::uint32_t p = 4; p < 32; ++p) EXPECT_EQ(tabletest::Programmed(h, 0, 0x7FF, p), locked) << p;
    // The bad blocks 0x40 and 0x105 are beyond the 8 data blocks, so the data stay in place. The
    // maps list them all the same, as they cover the device and not just the image.
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(h.ProgrammedAt(0, k), k);

    // Lane 1: data block 3 lies in the locked area and is replaced from
    // the top down.
    EXPECT_EQ(h.ProgrammedAt(1, 3), 0x7FE);
    // The replacement must hold the data of logical block 3, not merely be entered in the map.
    EXPECT_EQ(tabletest::Programmed(h, 1, 0x7FE, 5), h.ImagePage(3, 5));
    EXPECT_EQ(tabletest::Programmed(h, 1, 0x7FF, 4), MapPage512(g, {{3, 0x7FE}}, 0x7C0, false));

    // Lane 2: UPCB#1 moves up, its spare still names the RBA start.
    EXPECT_EQ(h.ProgrammedAt(2, 8), 0x7C1);
    // With 0x7C0 bad, UPCB#1 goes to 0x7C1 and pushes UPCB#2 on to 0x7C2. The header in UPCB#1
    // follows and names 0x7C2.
    EXPECT_EQ(h.ProgrammedAt(2, 9), 0x7C2);
    EXPECT_EQ(tabletest::Programmed(h, 2, 0x7C1, 0), HeaderPage512(g, "ULOCKPCH", 0x7C2, ulockAddr));

    // Lane 3: the bad RBA block maps to itself, is in neither map, and the
    // up cursor steps over it.
    EXPECT_EQ(tabletest::Programmed(h, 3, 0x7C0, 4), MapPage512(g, {{0x105, 0x7C3}}, 0x7C0, true, ulockAddr + 2));
    EXPECT_EQ(tabletest::Programmed(h, 3, 0x7FF, 4), MapPage512(g, {}, 0x7C0, false));
    schemetest::ExpectClean(h);
}

// Checks both sides of the list limit: 64 RBA blocks less the 3 PCB blocks leave 61 usable
// entries, so 61 bad blocks must pass and 62 must drop the lane.
TEST(Gbbm2, ListHoldsRbaBlocksLessThree)
{
    const Geometry g = Geometry::SmallPage512(2048, 70);
    for (std::uint32_t n : {61u, 62u}) {
        std::vector<std::uint32_t> bad;
        // All of these lie above the unlocked start 0x100, so they are replaced upwards and land
        // in a single map.
        for (std::uint32_t b = 0; b < n; ++b) bad.push_back(0x200 + b);
        SchemeHarness h(WithSettings(Case("list_" + std::to_string(n), g, 72, {{{}, bad, {}, {}}}),
                                     Gbbm2Settings(kExample)));
        h.Run();
        if (n == 61) {
            EXPECT_TRUE(h.Host().FailReports().empty());
            // Replacements fill the RBA up to the LPCB.
            EXPECT_EQ(tabletest::Le16(tabletest::Programmed(h, 1, 0x7C0, 4).data() + 4 + 4 * 60), 0x200u + 60);
            EXPECT_EQ(tabletest::Le16(tabletest::Programmed(h, 1, 0x7C0, 4).data() + 6 + 4 * 60), 0x3Eu);
        } else {
            EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "To many bad blocks on Skt3, need:63 blocks"));
            // 0xD is binary 1101: lane 1 has left the job while lanes 0, 2 and 3 go on.
            EXPECT_EQ(h.Host().LanesInJob(), 0xDu);
        }
        schemetest::ExpectClean(h);
    }
}

// First removes one setting at a time and expects the error to name it, then initializes with the
// full set to check the log lines and the block selection.
TEST(Gbbm2, SettingsAreReadInOrderAndLogged)
{
    const Settings all = Gbbm2Settings(kSmall);
    for (const char* missing : {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block",
                                "UBA area: Start block", "OS: Start block", "OS: Number of blocks"}) {
        // A new harness for each name, so that a setting cleared in one round is present again in
        // the next.
        SchemeHarness h(WithSettings(Case(missing, Geometry::SmallPage512(64), 64), all));
        h.Host().ClearSetting(missing);
        ExpectInitializeError(h, 553, std::string("Missing parameter: ") + missing);
    }
    SchemeHarness h(WithSettings(Case("logged", Geometry::SmallPage512(64), 64), all));
    h.Construct();
    h.Initialize();
    const auto& log = h.Host().JobLog();
    const std::vector<std::string> want = {"m_usRBAStartNo=48, m_usRBABlkAmount=16", "m_usUBAStartNo=0",
                                           "m_UnlockedAreaStartBlk=16"};
    auto at = log.begin();
    for (const auto& line : want) {
        // Each search starts at the previous match, so a line logged too early is not found. This
        // checks the order as well as the text.
        at = std::find(at, log.end(), line);
        EXPECT_NE(at, log.end()) << line;
    }
    // The three PCB blocks are switched on in both maps.
    for (unsigned long k = 48; k < 51; ++k)
        for (const char* map : {"map 0 block ", "map 1 block "})
            EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), map + std::to_string(k) + " in")) << k;
    schemetest::ExpectClean(h);
}

// One row of the area checks: the areas, the image size in blocks and the error text expected from
// initialization.
struct AreaCase {
    const char* name;
    Areas areas;
    std::uint32_t image;
    const char* text;
};

// Some rows break more than one rule, and the expected text is that of the check which comes
// first. In "image_and_uba" the image of 65 blocks and the UBA start 64 are both outside the
// 64-block device, and the image is reported.
TEST(Gbbm2, AreaChecksInOrder)
{
    // The limits on 64 blocks: 50 + 16 = 66 runs past the end, 40 + 16 = 56 stops short of it, and
    // an image of 20 is less than 8 + 16 = 24. The last row's RBA does end at 64 but has 2 blocks
    // for 3 PCB blocks.
    const AreaCase cases[] = {
        {"image_too_big", kSmall, 65, "Image blks exceed device blks"},
        {"image_and_uba", {16, 48, 16, 64}, 65, "Image blks exceed device blks"},
        {"uba_past_device", {16, 48, 16, 64}, 64, "UBA area exceeds device size."},
        {"rba_past_device", {16, 50, 16, 0}, 64, "RBA area exceeds device size."},
        {"rba_not_at_end", {16, 40, 16, 0}, 64, "RBA area is not at the end of the device"},
        {"uba_in_rba", {16, 48, 16, 50}, 64, "UBA start block is in RBA area."},
        {"uba_at_rba_start", {16, 48, 16, 48}, 64, "UBA start block is in RBA area."},
        {"unlocked_below_uba", {4, 48, 16, 8}, 64, "Start of second partition is below UBA start"},
        {"unlocked_in_rba", {48, 48, 16, 0}, 64, "Start of second partition overlaps with RBA area"},
        // An image smaller than the UBA start and the RBA has no data-block count.
        {"image_below_areas", {16, 48, 16, 8}, 20, "Image blks below UBA start plus RBA blks"},
        // Fewer RBA blocks than PCB blocks has no list size.
        {"rba_below_pcb", {16, 62, 2, 0}, 64, "Unexpected setting for RBA area: Number of blocks"},
    };
    for (const AreaCase& a : cases) {
        SchemeHarness h(WithSettings(Case(a.name, Geometry::SmallPage512(64), a.image), Gbbm2Settings(a.areas)));
        ExpectInitializeError(h, 553, a.text);
    }
}

// Without bad blocks the map pages are still programmed. They hold the 4-byte map header and the
// spare, and nothing else in between.
TEST(Gbbm2, EmptyListsGiveHeaderOnlyMaps)
{
    const Geometry g = Geometry::SmallPage512(64);
    SchemeHarness h(WithSettings(Case("empty", g, 64), Gbbm2Settings(kSmall)));
    h.Run();
    EXPECT_EQ(tabletest::Programmed(h, 2, 48, 4), MapPage512(g, {}, 48, true, 48 * 32 + 2));
    EXPECT_EQ(tabletest::Programmed(h, 2, 63, 4), MapPage512(g, {}, 48, false));
    // Byte 4 is where the first entry would start. The size is tested first because `&&` then
    // keeps an empty result from being indexed.
    EXPECT_TRUE(tabletest::Programmed(h, 2, 48, 4).size() > 8 && tabletest::Programmed(h, 2, 48, 4)[4] == 0xFF);
    schemetest::ExpectClean(h);
}

// One map page has 512 bytes, of which 4 are the header and each entry takes 4, so 127 entries
// fit: 4 + 4 * 127 = 512. A lane with 128 must fail while its neighbour with 127 is programmed.
TEST(Gbbm2, MapLimitFailsOnlyThatLane)
{
    // The RBA of 140 blocks allows 137 list entries, so 128 bad blocks pass the list limit and it
    // is the map page that runs out.
    const Geometry g = Geometry::SmallPage512(512, 137);
    std::vector<std::uint32_t> b127, b128;
    for (std::uint32_t b = 0; b < 128; ++b) b128.push_back(100 + b);
    // Drops the last block, 227, leaving 100 to 226.
    b127.assign(b128.begin(), b128.end() - 1);
    SchemeHarness h(WithSettings(Case("map_limit", g, 150, {{{}, b128, b127, {}}}),
                                 Gbbm2Settings({16, 372, 140, 0})));
    h.Run();
    ExpectLaneFailed(h, 1, "Map table is too small for 128 blocks on DUT2 \n");
    const Bytes map = tabletest::Programmed(h, 2, 372, 4);
    ASSERT_EQ(map.size(), g.PageBytes());
    // The last entry, number 126, starts at 4 + 4 * 126 = 508 and ends exactly at the end of the
    // main area.
    EXPECT_EQ(tabletest::Le16(map.data() + 4 + 4 * 126), 226u);
    // 127 entries fill the 512 bytes; the spare follows.
    EXPECT_EQ(tabletest::Le16(map.data() + 512), (372u * 32 + 2) & 0xFFFF);
    schemetest::ExpectClean(h);
}

// One geometry with the error code and text expected for it, and the stage at which the job has to
// stop.
struct GeometryCase {
    const char* name;
    Geometry geo;
    bool atPowerUp;   // else at program time
    int code;
    const char* text;
};

// The stage matters as much as the text: three of the geometries are refused in `Detect`, while
// the fourth gets through it and stops only in the erase and program steps.
TEST(Gbbm2, UnservedGeometriesStopTheJob)
{
    const GeometryCase cases[] = {
        // This part's 4096-byte pages.
        {"this_part", Geometry::ThisPart(32, 5), true, 552, "Not defined spare area."},
        // 1024 words on an 8-bit bus: the four sectors do not fit the page.
        {"1024_8bit", {32, 16, 1024, 32, 8, 5}, true, 552, "Not defined spare area."},
        {"256_words", {32, 16, 256, 8, 8, 5}, true, 552, "Under development."},
        {"2048_words", Geometry::LargePage2k(32, 5), false, 552, "Under development."},
    };
    for (const GeometryCase& gc : cases) {
        SchemeHarness h(WithSettings(Case(gc.name, gc.geo, 10), Gbbm2Settings({8, 24, 8, 0})));
        h.Construct();
        h.Initialize();
        // The lambda returns nothing, which the `ASSERT_FALSE` inside it needs. A failed assertion
        // leaves the lambda only, and the checks after it still run.
        const sim::HostError e = skiptest::HostErrorOf([&] {
            if (gc.atPowerUp) {
                h.Detect();
                return;
            }
            ASSERT_FALSE(h.Detect()) << gc.name;
            h.Erase();
            h.Program();
        });
        EXPECT_EQ(e.code, gc.code) << gc.name;
        EXPECT_EQ(e.text, gc.text) << gc.name;
        schemetest::ExpectClean(h);
    }
}

TEST(Gbbm2, ThisPartTracesItsPageSize)
{
    SchemeHarness h(WithSettings(Case("trace", Geometry::ThisPart(32, 5), 10), Gbbm2Settings({8, 24, 8, 0})));
    ExpectThisPartRefused(h);
}

// Calls the scheme directly with the first values out of range. The image of 64 blocks less 16 for
// the RBA gives 48 data blocks, so the PCB blocks are logical 48 to 50 and 51 is the first invalid
// one.
TEST(Gbbm2, PageAndBlockRanges)
{
    SchemeHarness h(WithSettings(Case("ranges", Geometry::SmallPage512(64), 64), Gbbm2Settings(kSmall)));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    ImagePageInfo w = h.Host().MakeWindow(0, 64);
    BadBlockMgr::DATA_MODE_E mode{};
    unsigned char* data[4] = {};
    struct Probe {
        unsigned long block, page;
    };
    // A page index equal to the pages per block, and blocks past the PCBs.
    for (const Probe p : {Probe{48, 32}, Probe{0, 32}, Probe{51, 0}, Probe{52, 0}}) {
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Scheme()->PageDataGet(p.block, p.page, mode, data, w); });
        // Page 32 is refused for a data block and for a PCB block alike, as valid pages run from 0
        // to 31.
        EXPECT_EQ(e.code, 40) << p.block << "/" << p.page;
    }
    unsigned long phys[4];
    for (unsigned long k : {51ul, 52ul}) {
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Scheme()->BlockNumTranslate(k, phys); });
        EXPECT_EQ(e.code, 40) << k;
    }
    schemetest::ExpectClean(h);
}

// The ULOCKPCH page image of a 16-bit geometry (main and spare), in bus
// order when `swap`.
Bytes HeaderImage16(const Geometry& g, const char* text, std::uint32_t block, bool swap)
{
    // The swap comes last so that it covers the header and the spare mark together. Pages of 512
    // words get no mark, and their spare stays blank.
    Bytes p = Blank(g);
    PutHeader(p, text, block);
    if (g.page_words != 512) PutLargeSpareMark(p, MainBytes(g));
    if (swap) Swap16(p);
    return p;
}

// System flag 8 decides the byte order: with 0 the scheme swaps the bytes of each word, with 1 it
// leaves them alone.
TEST(Gbbm2, SixteenBitPagesSwapUnlessTheHostDeliversBusOrder)
{
    for (int flag : {0, 1}) {
        const bool swap = flag == 0;
        // 512 words: the page image itself, spare all 0xFF.
        {
            const Geometry g = Small16(64);
            SchemeHarness h(WithSettings(Case("small16", g, 64), Gbbm2Settings(kSmall)));
            h.Host().SetSystemFlag(8, flag);
            h.Run();
            EXPECT_EQ(tabletest::Programmed(h, 0, 48, 0), HeaderImage16(g, "ULOCKPCH", 49, swap)) << flag;
            schemetest::ExpectClean(h);
        }
        // 1024 words: the 2048-byte composition from the swapped images.
        {
            const Geometry g = Geometry::Bus16(48, 13);
            // 28 image blocks less 16 for the RBA give D = 12 data blocks. In lane 0, block 5 is
            // below the unlocked start 16 and block 20 above it, so both maps get an entry.
            SchemeHarness h(WithSettings(Case("bus16", g, 28, {{{5, 20}, {}, {}, {}}}),
                                         Gbbm2Settings({16, 32, 16, 0})));
            h.Host().SetSystemFlag(8, flag);
            h.Run();
            const std::uint32_t main = MainBytes(g), D = 12;
            const Bytes ulock = HeaderImage16(g, "ULOCKPCH", 33, swap);
            Bytes page0 = Blank(g);
            // Two copies of the header, in sectors 0 and 1 with their 16-byte spare chunks.
            // Sectors 2 and 3 stay blank in the UPCB.
            for (unsigned s = 0; s < 2; ++s) {
                std::copy(ulock.begin(), ulock.begin() + 512, page0.begin() + 512 * s);
                std::copy(ulock.begin() + main, ulock.begin() + main + 16, page0.begin() + main + 16 * s);
            }
            EXPECT_EQ(tabletest::Programmed(h, 0, 32, 0), page0) << flag;

            Bytes map = Blank(g);
            // Block 20 gets the first RBA block behind the two UPCBs, 32 + 2 = 34.
            PutMapPart(map, 0, {{20, 34}}, 32);
            PutLargeSpareMark(map, main);
            if (swap) Swap16(map);
            Bytes page1 = Blank(g);
            // Sectors 0 and 1 each repeat the first 512 map bytes, sectors 2 and 3 only the 4
            // header bytes. The spare chunk is repeated in all four.
            for (unsigned s = 0; s < 4; ++s) {
                if (s < 2)
                    std::copy(map.begin(), map.begin() + 512, page1.begin() + 512 * s);
                else
                    std::copy(map.begin(), map.begin() + 4, page1.begin() + 512 * s);
                std::copy(map.begin() + main, map.begin() + main + 16, page1.begin() + main + 16 * s);
            }
            EXPECT_EQ(tabletest::Programmed(h, 0, 32, 1), page1) << flag;
            EXPECT_EQ(tabletest::Programmed(h, 0, 32, 2), Blank(g));

            // LPCB page 0: the image page of block D + 2 under the LOCKPCHD copies.
            const Bytes lock = HeaderImage16(g, "LOCKPCHD", 47, swap);
            // Only sectors and spare chunks 0 and 1 are overwritten. The rest of the page must
            // still show the image data.
            Bytes lpcb0 = h.ImagePage(D + 2, 0);
            for (unsigned s = 0; s < 2; ++s) {
                std::copy(lock.begin(), lock.begin() + 512, lpcb0.begin() + 512 * s);
                std::copy(lock.begin() + main, lock.begin() + main + 16, lpcb0.begin() + main + 16 * s);
            }
            EXPECT_EQ(tabletest::Programmed(h, 0, 47, 0), lpcb0) << flag;
            // Block 5 is in the locked area and is replaced from the top: 47 holds the LPCB, so it
            // goes to 46.
            EXPECT_EQ(h.ProgrammedAt(0, 5), 46);
            schemetest::ExpectClean(h);
        }
    }
}

// An image of 40 blocks has 24 data blocks, 0 to 23, on both sides of the unlocked start 16, so
// random bad blocks can move data in either direction. The 28-block image has 12, all in the
// locked area.
TEST(Gbbm2, RandomBadBlocksKeepTheInvariants)
{
    const Settings s64 = Gbbm2Settings(kSmall);
    tabletest::RandomInvariants("512", WithSettings(Case("", Geometry::SmallPage512(64, 13), 40), s64), 8);
    tabletest::RandomInvariants("small16", WithSettings(Case("", Small16(64, 13), 40), s64), 6);
    tabletest::RandomInvariants("bus16",
                                WithSettings(Case("", Geometry::Bus16(48, 13), 28), Gbbm2Settings({16, 32, 16, 0})),
                                6);
}

}  // namespace
