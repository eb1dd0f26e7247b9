// "Samsung GBBM2_UPCB" (0x1C): where the LPCB's image data come from, the
// PCB pages of 2048-byte pages laid over image pages, read-back of the PCB
// blocks, and the small-page spare on either bus.
#include <gtest/gtest.h>

#include "BBMgr_GBBM2_UPCB.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kId = 0x1C;
constexpr skiptest::CaseFor Case{kId};
constexpr const char* kLocation = "LPCB location in image file";

// Adds the LPCB location to the settings shared with GBBM2. Passing `Gbbm2Settings` alone is how a
// test leaves it out.
Settings UpcbSettings(const Areas& a, unsigned long location = 0)
{
    Settings s = Gbbm2Settings(a);
    s.push_back({kLocation, location});
    return s;
}

// `windowBlocks` sets how many image blocks a window holds. It matters when the LPCB data come
// from a block far from the one being programmed.
SchemeCase With(SchemeCase c, const Settings& s, std::uint32_t windowBlocks = 0)
{
    c.settings = s;
    c.windowBlocks = windowBlocks;
    return c;
}

// 2048 + 64 bytes, 48 blocks: unlocked from 16, RBA 32-47.
constexpr Areas kLarge{16, 32, 16, 0};

// Page 0 of a PCB block on 2048-byte pages: `base` under two copies of a
// header page (sectors and chunks 0-1), the header built here.
Bytes HeaderOver(const Geometry& g, Bytes base, const char* text, std::uint32_t block)
{
    // `base` is a copy owned by this function. The header replaces its sectors and spare chunks 0
    // and 1, and what lies in 2 and 3 is returned as it came in.
    Bytes header = Blank(g);
    PutHeader(header, text, block);
    PutLargeSpareMark(header, MainBytes(g));
    for (unsigned s = 0; s < 2; ++s) PutSector(base, s, header, g);
    return base;
}

// Only the value 1 selects the last image block. The value 2 and the out-of-range 7 both end up as
// location 0, and 7 logs an error without stopping the initialization.
TEST(Gbbm2Upcb, LpcbLocationSetting)
{
    struct Row {
        unsigned long value;
        const char* line;
        std::uint32_t location;
    };
    const Row rows[] = {
        {0, "m_LPCB_Location=0, Next block after UPCB#2", 0},
        {1, "m_LPCB_Location=1, Last block of device image", 1},
        {2, "m_LPCB_Location=2, Last block of device image (DLL handle)", 0},
        {7, "Error: m_LPCB_Location = 7 is larger than 2", 0},
    };
    for (const Row& r : rows) {
        SchemeHarness h(With(Case("location", Geometry::SmallPage512(64), 64), UpcbSettings({16, 48, 16, 0}, r.value)));
        h.Construct();
        h.Initialize();
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), r.line)) << r.value;
        EXPECT_EQ(static_cast<BBMgr_GBBM2_UPCB*>(h.Scheme())->LpcbLocation(), r.location) << r.value;
        // All three PCB blocks are read back too: 64 - 16 = 48 data blocks plus 3 make 51.
        EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 51u);
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(With(Case("missing", Geometry::SmallPage512(64), 64), Gbbm2Settings({16, 48, 16, 0})));
    ExpectInitializeError(h, 553, "Missing parameter: LPCB location in image file");
}

// Only page 0 of a PCB block is laid over image data. The map page and the pages after it start
// out blank.
TEST(Gbbm2Upcb, LargePagesLayPcbPagesOverImagePages)
{
    const Geometry g = Geometry::LargePage2k(48, 13);
    for (int flag : {0, 1}) {
        SchemeHarness h(With(Case("large", g, 28, {{{5, 20}, {}, {32}, {}}}), UpcbSettings(kLarge)));
        h.Host().SetSystemFlag(8, flag);
        h.Run();
        // D = 28 - 16 = 12 data blocks, so UPCB#1, UPCB#2 and the LPCB are logical 12, 13 and 14,
        // and each takes the image page of its own logical block.
        const std::uint32_t D = 12, main = MainBytes(g);
        EXPECT_EQ(tabletest::Programmed(h, 0, 32, 0), HeaderOver(g, h.ImagePage(D, 0), "ULOCKPCH", 33)) << flag;
        // UPCB#2 names UPCB#1, high byte first unless the host delivers bus order.
        Bytes upcb2 = HeaderOver(g, h.ImagePage(D + 1, 0), "ULOCKPCH", 33);
        // Both header copies are patched, at bytes 10 and 11 of their sector. The value is 32 =
        // 0x20, the place of UPCB#1.
        for (unsigned s = 0; s < 2; ++s) {
            upcb2[512 * s + 10] = flag == 0 ? 0x00 : 0x20;
            upcb2[512 * s + 11] = flag == 0 ? 0x20 : 0x00;
        }
        EXPECT_EQ(tabletest::Programmed(h, 0, 33, 0), upcb2) << flag;
        EXPECT_EQ(tabletest::Programmed(h, 0, 47, 0), HeaderOver(g, h.ImagePage(D + 2, 0), "LOCKPCHD", 47)) << flag;

        // Page 1: the map over sectors 0-1, its header on sectors 2-3, its
        // spare in all four chunks; UPCB#2 repeats the unlocked map.
        Bytes map = Blank(g);
        // Block 20 is in the unlocked area and goes to 34, the first block behind the UPCBs.
        PutMapPart(map, 0, {{20, 34}}, 32);
        PutLargeSpareMark(map, main);
        Bytes page1 = Blank(g);
        for (unsigned s = 0; s < 4; ++s) {
            std::copy(map.begin(), map.begin() + (s < 2 ? 512 : 4), page1.begin() + 512 * s);
            std::copy(map.begin() + main, map.begin() + main + 16, page1.begin() + main + 16 * s);
        }
        EXPECT_EQ(tabletest::Programmed(h, 0, 32, 1), page1);
        EXPECT_EQ(tabletest::Programmed(h, 0, 33, 1), page1);
        EXPECT_EQ(tabletest::Programmed(h, 0, 32, 2), Blank(g));
        EXPECT_EQ(tabletest::Programmed(h, 0, 47, 5), Blank(g));
        // Lane 2's bad RBA start moves both UPCBs up.
        EXPECT_EQ(tabletest::Programmed(h, 2, 34, 0), [&] {
            Bytes b = HeaderOver(g, h.ImagePage(D + 1, 0), "ULOCKPCH", 34);
            for (unsigned s = 0; s < 2; ++s) {
                b[512 * s + 10] = flag == 0 ? 0x00 : 0x21;
                b[512 * s + 11] = flag == 0 ? 0x21 : 0x00;
            }
            return b;
        }());
        // Read-back covers the PCB blocks, each at its own place.
        const std::size_t blockBytes = g.BlockBytes();
        const Bytes lpcbRead(h.ReadBack().begin() + static_cast<std::ptrdiff_t>((D + 2) * blockBytes),
                             h.ReadBack().begin() + static_cast<std::ptrdiff_t>((D + 2) * blockBytes + g.PageBytes()));
        EXPECT_EQ(lpcbRead, tabletest::Programmed(h, 0, 47, 0));
        schemetest::ExpectClean(h);
    }
}

// With location 1 the LPCB is programmed from image block 47 instead of its logical block. The
// image of 48 blocks less 16 gives D = 32, which makes the LPCB logical 34.
TEST(Gbbm2Upcb, LpcbFromTheLastDeviceBlockOfTheImage)
{
    const Geometry g = Geometry::LargePage2k(48, 13);
    // Windows of 4 blocks: programming the LPCB (logical 34) needs image
    // block 47 from outside its window.
    SchemeHarness h(With(Case("last_block", g, 48), UpcbSettings(kLarge, 1), 4));
    h.Run();
    EXPECT_EQ(tabletest::Programmed(h, 1, 47, 0), HeaderOver(g, h.ImagePage(47, 0), "LOCKPCHD", 47));
    // Outside the window the LPCB's read-back is skipped, never written
    // past the window.
    const std::size_t at = 34 * g.BlockBytes();
    EXPECT_TRUE(std::all_of(h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at),
                            h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at + g.BlockBytes()),
                            [](std::uint8_t b) { return b == 0; }));
    schemetest::ExpectClean(h);
}

// Checks the page lookups one by one: a page outside the window, one inside it, the limits, and
// the read-back destination.
TEST(Gbbm2Upcb, PagesOutsideTheWindowComeIntoASchemeBuffer)
{
    const Geometry g = Geometry::LargePage2k(48, 13);
    // The window is left as it was.
    SchemeHarness h2(With(Case("extra", g, 48), UpcbSettings(kLarge, 1)));
    h2.Construct();
    h2.Initialize();
    ASSERT_FALSE(h2.Detect());
    auto* s = static_cast<BBMgr_GBBM2_UPCB*>(h2.Scheme());
    // This window holds image block 0 only, so block 47 has to be fetched separately.
    ImagePageInfo w = h2.Host().MakeWindow(0, 1);
    const Bytes before = h2.Host().WindowBytes();
    BadBlockMgr::DATA_MODE_E mode{};
    unsigned char* data[4] = {};
    s->PageDataGetExtra(47, 3, mode, data, w);
    ASSERT_NE(data[0], nullptr);
    EXPECT_EQ(Bytes(data[0], data[0] + g.PageBytes()), h2.ImagePage(47, 3));
    // Fetching the extra page must not go through the window's memory, since the caller may still
    // be working with the pages there.
    EXPECT_EQ(h2.Host().WindowBytes(), before);
    // Inside the window it is the window's own page.
    s->PageDataGetExtra(0, 3, mode, data, w);
    EXPECT_EQ(data[0], w.beg_data_p + 3 * g.PageBytes());
    // Past the image or the block's pages: 40.
    for (unsigned long page : {64ul, 0ul}) {
        const unsigned long block = page == 64 ? 47 : 48;
        EXPECT_EQ(skiptest::HostErrorOf([&] { s->PageDataGetExtra(block, page, mode, data, w); }).code, 40);
    }
    // The LPCB's read-back lands at block 47 when the window holds it.
    ImagePageInfo all = h2.Host().MakeWindow(0, 48);
    unsigned char* dest = nullptr;
    // Logical 34 is the LPCB, and location 1 sends it to image block 47. With 64 pages per block
    // its page 2 is page 47 * 64 + 2 = 3010 of the window.
    s->PageDataGetRead(34, 2, dest, all);
    EXPECT_EQ(dest, all.beg_data_p + (47 * 64 + 2) * g.PageBytes());
    // `dest` still holds the address from the call before, so this also proves that it is reset to
    // null when the window lacks block 47.
    s->PageDataGetRead(34, 2, dest, w);
    EXPECT_EQ(dest, nullptr);
    schemetest::ExpectClean(h2);
}

// Same settings as the run with windows of 4 blocks, but here one window holds the whole image, so
// block 47 is within reach and the LPCB is read back there.
TEST(Gbbm2Upcb, LastBlockReadBackLandsThereWhenTheWindowHoldsIt)
{
    const Geometry g = Geometry::LargePage2k(48, 13);
    SchemeHarness h(With(Case("read_last", g, 48), UpcbSettings(kLarge, 1), 48));
    h.Run();
    const std::size_t at = 47 * g.BlockBytes();
    const Bytes read(h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at),
                     h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at + g.PageBytes()));
    EXPECT_EQ(read, tabletest::Programmed(h, 0, 47, 0));
    schemetest::ExpectClean(h);
}

// The location setting has no effect on small pages. With D = 64 - 16 = 48 the data come from
// image block 50 even though the setting is 1; otherwise they would come from block 63.
TEST(Gbbm2Upcb, SmallPagesTakeTheLpcbImagePagesFromBlockDPlus2)
{
    const Geometry g = Geometry::SmallPage512(64, 13);
    SchemeHarness h(With(Case("small_location1", g, 64), UpcbSettings({16, 48, 16, 0}, 1)));
    h.Run();
    EXPECT_EQ(tabletest::Programmed(h, 0, 63, 2), h.ImagePage(50, 2));
    EXPECT_EQ(tabletest::Programmed(h, 0, 63, 3), h.ImagePage(50, 3));
    schemetest::ExpectClean(h);
}

// The spare starts at byte 1024 and holds the page address of the RBA start, 48 * 32 = 1536. The
// swap is applied after the spare is set, so the address is swapped along with the header.
TEST(Gbbm2Upcb, SmallPagesOnA16BitBusCarryTheAddressSpare)
{
    const Geometry g = Small16(64, 13);
    for (int flag : {0, 1}) {
        SchemeHarness h(With(Case("small16", g, 64), UpcbSettings({16, 48, 16, 0})));
        h.Host().SetSystemFlag(8, flag);
        h.Run();
        Bytes want = Blank(g);
        PutHeader(want, "ULOCKPCH", 49);
        PutSmallSpare(want, MainBytes(g), true, 48 * 32);
        if (flag == 0) Swap16(want);
        EXPECT_EQ(tabletest::Programmed(h, 0, 48, 0), want) << flag;
        schemetest::ExpectClean(h);
    }
}

// The refusal comes at power-up, before anything is erased or programmed.
TEST(Gbbm2Upcb, UnservedGeometriesStopThePowerUp)
{
    struct Row {
        const char* name;
        Geometry geo;
        const char* text;
    };
    const Row rows[] = {
        {"this_part", Geometry::ThisPart(32, 5), "Not defined spare area."},
        {"1024_8bit", {32, 16, 1024, 32, 8, 5}, "Not defined spare area."},
        {"256_words", {32, 16, 256, 8, 8, 5}, "Under development."},
    };
    for (const Row& r : rows) {
        SchemeHarness h(With(Case(r.name, r.geo, 10), UpcbSettings({8, 24, 8, 0})));
        ExpectPowerUpError(h, 552, r.text);
    }
}

// Tries a data block (0), UPCB#1 (12) and the LPCB (14) with page 64, one more than the last valid
// page 63.
TEST(Gbbm2Upcb, PageIndexEqualToPagesPerBlockIsRefused)
{
    const Geometry g = Geometry::LargePage2k(48, 13);
    SchemeHarness h(With(Case("range", g, 28), UpcbSettings(kLarge)));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    ImagePageInfo w = h.Host().MakeWindow(0, 28);
    BadBlockMgr::DATA_MODE_E mode{};
    unsigned char* data[4] = {};
    for (unsigned long block : {0ul, 12ul, 14ul})
        EXPECT_EQ(skiptest::HostErrorOf([&] { h.Scheme()->PageDataGet(block, 64, mode, data, w); }).code, 40)
            << block;
    // Logical 15 is D + 3, the first block behind the three PCB blocks.
    EXPECT_EQ(skiptest::HostErrorOf([&] { h.Scheme()->PageDataGet(15, 0, mode, data, w); }).code, 40);
    schemetest::ExpectClean(h);
}

// Runs the random check on each served geometry.
TEST(Gbbm2Upcb, RandomBadBlocksKeepTheInvariants)
{
    const Settings s64 = UpcbSettings({16, 48, 16, 0});
    const Settings s48 = UpcbSettings(kLarge);
    tabletest::RandomInvariants("512", With(Case("", Geometry::SmallPage512(64, 13), 40), s64), 6);
    tabletest::RandomInvariants("small16", With(Case("", Small16(64, 13), 40), s64), 5);
    tabletest::RandomInvariants("bus16", With(Case("", Geometry::Bus16(48, 13), 28), s48), 5);
    tabletest::RandomInvariants("large", With(Case("", Geometry::LargePage2k(48, 13), 28), s48), 5);
    // With 48 image blocks, location 1 and windows of 4, this covers the LPCB pages that are
    // fetched from outside the window.
    tabletest::RandomInvariants("large_last_block", With(Case("", Geometry::LargePage2k(48, 13), 48),
                                                         UpcbSettings(kLarge, 1), 4),
                                3);
}

}  // namespace
