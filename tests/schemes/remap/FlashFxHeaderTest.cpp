// The dBBM5.00 schemes: "Datalight FlashFX Pro 3.3" (0xCE), "FlashFX Pro
// 3.3 with BCM5892" (0xD0) and "Datalight FlashFX Tera" (0x107): header
// blocks, replacements from the top, the header with its slots and CRC,
// the spare bytes of the header pages and the lanes and settings refused,
// on the harness.
#include <gtest/gtest.h>

#include "FlashFxCodesReference.h"
#include "FlashFxHeaderBase.h"
#include "FlashFxTestUtil.h"

namespace {

using namespace flashfxtest;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

// Checks three schemes that write a header near the top of the device, comparing each programmed
// header page with one built here. The expected page is the image page with the header over its
// main area, to which the tests for the second and third id add spare bytes and codes. Two blocks
// matter per lane: the receiver, which is programmed with the header, and the recorded one, whose
// number the header carries. Other tests cover lanes that fail alone and settings, images and page
// sizes that end in a host error.
constexpr unsigned long kV33 = 0xCE, kBcm = 0xD0, kTera = 0x107;

// The cast is unchecked, so it is valid only for a harness built with one of the three ids above.
// The reference belongs to the harness and must not outlive it.
FlashFxHeaderBase& Hdr(SchemeHarness& h) { return *static_cast<FlashFxHeaderBase*>(h.Scheme()); }

// The image page with the header over its main area.
Bytes HeaderPage(SchemeHarness& h, std::uint32_t logical, std::uint32_t page, const Bytes& header)
{
    // Starting from the image page keeps the data behind the end of the header and the spare bytes
    // as the image has them.
    Bytes p = h.ImagePage(logical, page);
    // Counted in bytes: on a 16-bit bus the page size in words has to be doubled to give the
    // offset into the header.
    const std::uint32_t main = h.Case().geo.page_words * h.Case().geo.WordBytes();
    const std::size_t from = static_cast<std::size_t>(page) * main;
    // The second condition stops at the end of the header. A page that starts behind it, such as
    // page 1 of a 248-byte header, comes back as the plain image page.
    for (std::size_t i = 0; i < main && from + i < header.size(); ++i) p[i] = header[from + i];
    return p;
}

// What one lane should end up with. The slots follow the blocks from the top: slot k stands for
// block N - k. It holds the block's own number if that block is bad, the number plus kFlag if it
// is one of the two header blocks, or the number of the bad user block it replaces.
struct LaneExpect {
    const char* name;
    std::vector<std::uint32_t> bad;
    std::uint32_t receiver, recorded;
    Slots slots;
    std::map<std::uint32_t, std::uint32_t> moved;
};

// 2048 blocks: R = 48, 50 slots, H = 248; the header on logical I - 2.
TEST(FlashFx33, HeadersAndReplacementsOnThisPart)
{
    // Take reserved_bad: 2047 and 2046 are the header blocks in slots 1 and 2, 2045 replaces block
    // 10 in slot 3, and 2044 replaces block 20 in slot 4. Block 2040 is bad inside the reserved
    // area, so it needs no replacement and only marks slot 2048 - 2040 = 8. In bad_top, 2047 is
    // bad, so both header blocks and the replacement move down by one.
    const LaneExpect lanes[4] = {
        {"no_bad_blocks", {}, 2046, 2047, {{1, kFlag + 2047}, {2, kFlag + 2046}}, {}},
        {"bad_10", {10}, 2046, 2047, {{1, kFlag + 2047}, {2, kFlag + 2046}, {3, 10}}, {{10, 2045}}},
        {"bad_top", {10, 2047}, 2045, 2046, {{1, 2047}, {2, kFlag + 2046}, {3, kFlag + 2045}, {4, 10}}, {{10, 2044}}},
        {"reserved_bad", {10, 20, 2040}, 2046, 2047,
         {{1, kFlag + 2047}, {2, kFlag + 2046}, {3, 10}, {4, 20}, {8, 2040}}, {{10, 2045}, {20, 2044}}},
    };
    const Geometry g = Geometry::ThisPart(2048);
    SchemeCase c = Case(kV33, "this_part", g, 60, {lanes[0].bad, lanes[1].bad, lanes[2].bad, lanes[3].bad});
    c.settings = {{"Serial Number", 0x12345678}};
    SchemeHarness h(c);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    // 48 bytes stand before the slots, and R + 2 = 50 slots of four bytes follow: 48 + 200 = 248.
    ASSERT_EQ(Hdr(h).HeaderSize(), 248u);
    for (int lane = 0; lane < 4; ++lane) {
        const LaneExpect& e = lanes[lane];
        EXPECT_EQ(Hdr(h).HeaderBlockNext(lane), e.receiver) << e.name;
        EXPECT_EQ(Hdr(h).HeaderBlock(lane), e.recorded) << e.name;
        const Bytes header = HeaderBytes(g, 48, 0x12345678, e.recorded, e.slots);
        EXPECT_EQ(h.ProgrammedAt(lane, 58), e.receiver) << e.name;
        EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, e.receiver, 0), HeaderPage(h, 58, 0, header)), -1)
            << e.name;
        // The header ends within page 0, so the next page of the receiver must still be the
        // image's own.
        EXPECT_EQ(tabletest::Programmed(h, lane, e.receiver, 1), h.ImagePage(58, 1)) << e.name;
        // Block 2040 is absent from this map on purpose: a bad reserved block is recorded in a
        // slot but not moved.
        for (const auto& [bad, repl] : e.moved) EXPECT_EQ(h.ProgrammedAt(lane, bad), repl) << e.name;
    }
    // The slot values by value, as the worked example gives them.
    const Bytes page = tabletest::Programmed(h, 0, 2046, 0);
    // Slot 1 begins at byte 48, little-endian, and slot 2 four bytes later. Reading them directly
    // makes the check independent of HeaderBytes, which built the expected page above.
    EXPECT_EQ(tabletest::Le32(&page[48]), 0x100007FFu);
    EXPECT_EQ(tabletest::Le32(&page[52]), 0x100007FEu);
    // The recorded block is a three-byte little-endian number at byte 36. It names 2047 although
    // this page sits on 2046.
    EXPECT_EQ(page[36] | page[37] << 8 | page[38] << 16, 2047);
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(),
                                 "Please note the blocks from #2000 to #2047 of data file will be truncated as this is "
                                 "bad block reserved area!\n"));
    schemetest::ExpectClean(h);
}

TEST(FlashFx33, ReservedAreaSettingAndFullImageSelection)
{
    {
        SchemeCase c = Case(kV33, "max_allowed_100", Geometry::ThisPart(2048), 60);
        c.settings = {{"BB: max allowed", 100}};
        SchemeHarness h(c);
        h.Run();
        // The setting replaces the default R of 48: 100 + 2 slots make 48 + 408 = 456 bytes.
        EXPECT_EQ(Hdr(h).HeaderSize(), 456u);
        EXPECT_EQ(tabletest::Programmed(h, 0, 2046, 0),
                  HeaderPage(h, 58, 0, HeaderBytes(Geometry::ThisPart(2048), 100, 0, 2047,
                                                   {{1, kFlag + 2047}, {2, kFlag + 2046}})));
        schemetest::ExpectClean(h);
    }
    // A full image of a small device: its reserved blocks are switched out
    // but for the header's.
    SchemeCase c = Case(kV33, "full_image", Geometry::ThisPart(128), 128);
    // Reserved are 124-127. The image covers the whole device, so logical 126 is both I - 2 and
    // the receiving block.
    c.settings = {{"BB: max allowed", 4}};
    SchemeHarness h(c);
    h.Run();
    for (const char* change : {"map 1 block 127 out", "map 1 block 125 out", "map 1 block 124 out", "map 1 block 126 in"})
        EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), change)) << change;
    EXPECT_FALSE(skiptest::ChangeMade(h.Host().SelectionChanges(), "map 1 block 126 out"));
    EXPECT_EQ(h.ProgrammedAt(0, 126), 126);
    // Block 127 is recorded in the header but receives no data, so it counts as not programmed.
    EXPECT_EQ(h.ProgrammedAt(0, 127), -1);
    // Only the 124 blocks below the reserved area can be compared with the image.
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 124));
    schemetest::ExpectClean(h);
}

// On a 16-bit bus every byte pair of the header is exchanged.
TEST(FlashFx33, Bus16HeaderIsExchanged)
{
    const Geometry g = Geometry::Bus16(256);
    SchemeHarness h(Case(kV33, "bus16", g, 24, {{{3}, {}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    const Bytes header = HeaderBytes(g, 6, 0, 255, {{1, kFlag + 255}, {2, kFlag + 254}, {3, 3}});
    // HeaderBytes has already exchanged the pairs for this geometry, so HeaderPage can lay the
    // bytes in unchanged. Exchanging them once more would undo it.
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(tabletest::Programmed(h, 0, 254, 0), HeaderPage(h, 22, 0, header));
    EXPECT_EQ(h.ProgrammedAt(0, 3), 253);
    schemetest::ExpectClean(h);
}

// One set of bad blocks for lane 1 and the log line with which that lane should drop out.
struct FailCase {
    const char* name;
    unsigned long id;
    std::vector<std::uint32_t> bad;
    std::string line;
};

// 128 blocks, "BB: max allowed" 3: the reserved area 125-127.
TEST(FlashFxHeader, LanesWithoutTheirBlocksFailAlone)
{
    // The cases named recorded and receiver leave a single good block in the reserved area. If it
    // is 125, the line names the block that is looked for first: the recorded one for kV33, the
    // receiver for kTera. If it is higher, that first block is found and the other is reported.
    // With 5 and 6 bad, the header blocks take 127 and 126, and 125 is left for just one of the
    // two.
    const FailCase cases[] = {
        {"v33_recorded", kV33, {126, 127}, "FAILED to found m_HeaderPhyBlock at dut1"},
        {"v33_receiver", kV33, {125, 127}, "FAILED to found m_HeaderPhyBlockNext at dut1"},
        // Two bad user blocks: the second replacement would be block 124.
        {"v33_reserved_full", kV33, {5, 6}, "Reserved area too small for the bad blocks at dut1"},
        {"tera_receiver", kTera, {126, 127}, "FAILED to found m_HeaderPhyBlockNext at dut1"},
        {"tera_recorded", kTera, {125, 126}, "FAILED to found m_HeaderPhyBlock at dut1"},
        {"tera_reserved_full", kTera, {5, 6}, "Reserved area too small for the bad blocks at dut1"},
    };
    for (const FailCase& fc : cases) {
        // Lane 3 has one bad block that does fit, so the test also shows that a neighbour's
        // failure doesn't disturb its replacement.
        SchemeCase c = Case(fc.id, fc.name, Geometry::LargePage2k(128), 20, {{{}, fc.bad, {}, {5}}});
        // kTera stops in Initialize without a position for its codes, so the setting must be there
        // for the lane errors to be reached.
        c.settings = {{"BB: max allowed", 3}, {"ECC store from", 8}};
        SchemeHarness h(c);
        h.Run();
        skiptest::ExpectOnlyLaneFailed(h, 0x2, fc.line);
        EXPECT_GE(h.ProgrammedAt(3, 5), 125) << fc.name;
        schemetest::ExpectClean(h);
    }
}

// The complemented controller code of each sector at `at`.
void PutSectorCodes(Bytes& page, std::uint32_t main, std::uint32_t at)
{
    for (std::uint32_t s = 0; s < main / 512; ++s) {
        // Bytes go out lowest first and inverted: a code of 0x123456 is stored as A9, CB, ED. The
        // main area must be final before this runs, header included.
        const std::uint32_t e = flashfxref::SwEccReference(Bytes(page.begin() + 512 * s, page.begin() + 512 * (s + 1)));
        for (int b = 0; b < 3; ++b) page[main + at + 3 * s + b] = static_cast<std::uint8_t>(~(e >> (8 * b)));
    }
}

// Offsets are counted from the start of the spare area. The field covered is the number of leading
// spare bytes that go into the spare code.
struct BcmCase {
    const char* name;
    Geometry geo;
    Settings settings;
    unsigned status, signature, covered, eccAt;
};

TEST(FlashFx33Bcm, HeaderPageSpareBytes)
{
    const BcmCase cases[] = {
        {"2048_defaults", Geometry::LargePage2k(256), {}, 1, 2, 32, 32},
        {"2048_at_50", Geometry::LargePage2k(256), {{"ECC store from", 50}}, 1, 2, 32, 50},
        {"512_defaults", Geometry::SmallPage512(256), {}, 4, 0, 8, 8},
    };
    for (const BcmCase& bc : cases) {
        SchemeCase c = Case(kBcm, bc.name, bc.geo, 24);
        c.settings = bc.settings;
        SchemeHarness h(c);
        h.Run();
        const std::uint32_t main = bc.geo.page_words;
        Bytes want = HeaderPage(h, 22, 0, HeaderBytes(bc.geo, 6, 0, 255, {{1, kFlag + 255}, {2, kFlag + 254}}));
        // Status and signature have to be in place before the spare bytes are copied below,
        // because the spare code covers them.
        want[main + bc.status] = 0x0F;
        const std::uint8_t sig[4] = {0x42, 0x64, 0xD9, 0x12};
        std::copy(sig, sig + 4, want.begin() + main + bc.signature);
        PutSectorCodes(want, main, bc.eccAt);
        // The spare code is taken over a full 512-byte block: the covered bytes first, then 0xFF
        // up to the end.
        Bytes block(512, 0xFF);
        std::copy(want.begin() + main, want.begin() + main + bc.covered, block.begin());
        const std::uint32_t e = flashfxref::SwEccReference(block);
        // The spare code follows the last sector code. With four sectors from 32 it starts at 32 +
        // 12 = 44, and from 50 it fills 62 and 63, the last two spare bytes.
        const std::uint32_t s = bc.eccAt + 3 * (main / 512);
        want[main + s] = static_cast<std::uint8_t>(~e);
        // Just two bytes are stored: the inverted bits 0-7 and 12-19 of the code.
        want[main + s + 1] = static_cast<std::uint8_t>(~(e >> 12));
        EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, 0, 254, 0), want), -1) << bc.name;
        schemetest::ExpectClean(h);
    }
}

TEST(FlashFx33Bcm, EccPositionLeavesRoomForTheSpareCode)
{
    // 64 spare bytes, 4 sectors: the codes and the spare code fit from 50.
    SchemeCase c = Case(kBcm, "position_51", Geometry::LargePage2k(256), 24);
    // Twelve bytes of sector codes and two of spare code from 51 would end at 64, one past the
    // last spare byte, so the default of 32 is kept.
    c.settings = {{"ECC store from", 51}};
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n"));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "ECC result store from #32 byte of spare area, 0 based.\n"));
    schemetest::ExpectClean(h);
}

TEST(FlashFx33Bcm, RefusesOtherPageSizesAtItsFirstHeaderPage)
{
    SchemeHarness h(Case(kBcm, "this_part", Geometry::ThisPart(256), 24));
    h.Construct();
    h.Initialize();
    h.Detect();
    // Construct, Initialize and Detect pass with this page size; the error comes only when the
    // page for logical 24 - 2 = 22 is asked for.
    const sim::HostError e = skiptest::HostErrorOf([&] { tabletest::PageFor(h, 0, 22, 0); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Page size note supported yet!\n");
    schemetest::ExpectClean(h);
}

// The field head holds the first spare bytes in order, and fixedAt the first of two bytes that are
// both 0xC2.
struct TeraCase {
    const char* name;
    Geometry geo;
    std::uint32_t eccAt;
    std::vector<std::uint8_t> head;
    unsigned fixedAt;
};

TEST(FlashFxTera, HeaderPagesWithTheirSpareLayout)
{
    const TeraCase cases[] = {
        {"2048", Geometry::LargePage2k(2048), 32, {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 44},
        {"512", Geometry::SmallPage512(2048), 8, {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 11},
    };
    for (const TeraCase& tc : cases) {
        // 2046 bad: the recorded block moves below it and keeps its slot.
        SchemeCase c = Case(kTera, tc.name, tc.geo, 40, {{{}, {2046}, {}, {}}});
        // This scheme has no default position, so each case sets one. In both, the fixed bytes lie
        // right behind the codes: 32 + 12 = 44 and 8 + 3 = 11.
        c.settings = {{"ECC store from", tc.eccAt}};
        SchemeHarness h(c);
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty()) << tc.name;
        // R is 40 here instead of 48, which gives 48 + 4 * 42 = 216 bytes.
        EXPECT_EQ(Hdr(h).HeaderSize(), 216u);
        const std::uint32_t main = tc.geo.page_words;
        for (int lane : {0, 1}) {
            // The roles are swapped against 3.3: the topmost good block receives the header and
            // the next good one below is recorded. With 2046 bad, 2045 is recorded, and slot 2
            // holds 2046 without the flag.
            const Slots slots = lane == 0 ? Slots{{1, kFlag + 2047}, {2, kFlag + 2046}}
                                          : Slots{{1, kFlag + 2047}, {2, 2046}, {3, kFlag + 2045}};
            const Bytes header = HeaderBytes(tc.geo, 40, 0, lane == 0 ? 2046 : 2045, slots);
            // The header goes on the last logical block, 40 - 1 = 39, not on I - 2.
            EXPECT_EQ(h.ProgrammedAt(lane, 39), 2047) << tc.name;
            for (std::uint32_t p = 0; p <= 216 / main; ++p) {
                Bytes want = HeaderPage(h, 39, p, header);
                std::copy(tc.head.begin(), tc.head.end(), want.begin() + main);
                want[main + tc.fixedAt] = want[main + tc.fixedAt + 1] = 0xC2;
                PutSectorCodes(want, main, tc.eccAt);
                EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 2047, p), want), -1)
                    << tc.name << " lane " << lane << " page " << p;
            }
        }
        schemetest::ExpectClean(h);
    }
}

TEST(FlashFxTera, SettingsItRefuses)
{
    struct RefusedCase {
        const char* name;
        Settings settings;
        const char* text;
    };
    const RefusedCase cases[] = {
        {"missing", {}, "<<ECC store from>> missed, check Database !!!"},
        // 64 spare bytes, 4 sectors of 3 bytes.
        {"past_spare", {{"ECC store from", 53}}, "<<ECC store from>> leaves no room for the sector ECC"},
    };
    for (const RefusedCase& rc : cases) {
        SchemeCase c = Case(kTera, rc.name, Geometry::LargePage2k(256), 24);
        c.settings = rc.settings;
        SchemeHarness h(c);
        h.Construct();
        // Both settings are refused in Initialize, before a page is built: one because it is
        // absent, the other because 53 + 12 = 65 exceeds the 64 spare bytes.
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 545) << rc.name;
        EXPECT_EQ(e.text, rc.text) << rc.name;
        schemetest::ExpectClean(h);
    }
    SchemeCase c = Case(kTera, "last_fit", Geometry::LargePage2k(256), 24);
    // The boundary from the other side: 52 + 12 = 64 just fits, and the job runs through.
    c.settings = {{"ECC store from", 52}};
    SchemeHarness h(c);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

// Logical blocks past the device, or a header block before block 0.
TEST(FlashFxHeader, ImagesItRefuses)
{
    struct ImageCase {
        const char* name;
        unsigned long id;
        std::uint32_t image;
        const char* text;
    };
    // A single block puts the 3.3 header on logical 1 - 2, before block 0. The third id has no
    // such row because its header goes on I - 1, which is 0.
    const ImageCase cases[] = {
        {"v33_past_device", kV33, 257, "Image blks exceed device blks"},
        {"v33_one_block", kV33, 1, "Image blks too few for the header block"},
        {"tera_past_device", kTera, 257, "Image blks exceed device blks"},
    };
    for (const ImageCase& ic : cases) {
        SchemeCase c = Case(ic.id, ic.name, Geometry::LargePage2k(256), ic.image);
        c.settings = {{"ECC store from", 8}};
        SchemeHarness h(c);
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << ic.name;
        EXPECT_EQ(e.text, ic.text) << ic.name;
        schemetest::ExpectClean(h);
    }
}

TEST(FlashFxTera, ThisPartIsRefusedAtTheFirstHeaderPage)
{
    SchemeCase c = Case(kTera, "this_part", Geometry::ThisPart(256), 24);
    c.settings = {{"ECC store from", 32}};
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    h.Detect();
    // Logical 22 is an ordinary block for this scheme, so its page still comes back at full size;
    // the error belongs to logical 23, the header block.
    EXPECT_EQ(tabletest::PageFor(h, 0, 22, 0).size(), c.geo.PageBytes());
    const sim::HostError e = skiptest::HostErrorOf([&] { tabletest::PageFor(h, 0, 23, 0); });
    EXPECT_EQ(e.code, 545);
    schemetest::ExpectClean(h);
}

TEST(FlashFxHeader, RandomBadBlocksKeepTheInvariants)
{
    struct Row {
        unsigned long id;
        std::vector<Geometry> geos;
    };
    // The page size that the second and third id refuse is left out of their rows. The second
    // argument is 6 or 5, the same proportion as the 48 and 40 reserved blocks expected of 2048.
    const Row rows[] = {
        {kV33, {Geometry::ThisPart(256, 6), Geometry::LargePage2k(256, 6), Geometry::SmallPage512(256, 6),
                Geometry::Bus16(256, 6)}},
        {kBcm, {Geometry::LargePage2k(256, 6), Geometry::SmallPage512(256, 6), Geometry::Bus16(256, 6)}},
        {kTera, {Geometry::LargePage2k(256, 5), Geometry::SmallPage512(256, 5), Geometry::Bus16(256, 5)}},
    };
    for (const Row& r : rows)
        for (const Geometry& g : r.geos) {
            const std::string name = "random_" + std::to_string(r.id) + "_" + std::to_string(g.page_words);
            SchemeCase c = Case(r.id, name, g, 24);
            // Position 8 also leaves room on the smallest page, where a single code takes 8-10.
            c.settings = {{"ECC store from", 8}};
            tabletest::RandomInvariants(name, c, 4);
            tabletest::RandomInvariants(name + "_top", c, 4, {}, {}, g.dev_blocks - 10);
        }
}

}  // namespace
