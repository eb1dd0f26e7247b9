// "Samsung PocketMory Filesystem" (0x6F): the VFL context byte for byte,
// the replacements from the VFS reserved area, the gaps, the spare bytes
// with the 53-bit parity, the Option table, two banks, and one failing
// case for each way a lane's layout cannot be built.
#include <gtest/gtest.h>

#include <array>

#include "BBMgr_SAM_PocketMory.h"
#include "Parity53Reference.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kId = 0x6F;
constexpr unsigned long kEnd = 0xFFFFFFFF;

struct R {
    unsigned long start, end, length, option;
};
using Layout = std::array<R, 7>;

// 64 blocks: system 1, TOC 2-5, pairs 6-9, data 10-17, context 20-23,
// VFS reserved 24-31, data 32-55 (tail 56-63 unprogrammed).
constexpr Layout kL64{{{1, 1, 1, 0}, {2, 5, 2, 0}, {6, 9, 4, 0}, {10, 19, 8, 0},
                       {20, 23, 4, 0}, {24, 31, 8, 0}, {32, kEnd, 24, 0}}};

SchemeCase PmCase(std::string name, Geometry g, std::uint32_t image, const Layout& l, skiptest::BadLists bad = {},
                  unsigned lanes = 0xF)
{
    SchemeCase c = schemetest::MakeCase(std::move(name), kId, g, image, std::move(bad), lanes);
    static const char* const f[4] = {"Start", "End", "Length", "Option"};
    for (unsigned n = 0; n < 7; ++n) {
        const unsigned long v[4] = {l[n].start, l[n].end, l[n].length, l[n].option};
        for (int k = 0; k < 4; ++k) c.settings.push_back({"PocketMory " + std::to_string(n + 1) + " " + f[k], v[k]});
    }
    return c;
}

BBMgr_SAMSUNG_Pocketmory* Scheme(SchemeHarness& h) { return static_cast<BBMgr_SAMSUNG_Pocketmory*>(h.Scheme()); }

// Image blocks [from, to) erased, as images leave the context region and
// the reserved area.
void BlankImage(SchemeHarness& h, std::uint32_t from, std::uint32_t to)
{
    const Geometry& g = h.Case().geo;
    std::vector<std::uint8_t> img = h.Host().Image();
    const std::size_t block = static_cast<std::size_t>(g.BlockBytes());
    std::fill(img.begin() + from * block, img.begin() + to * block, 0xFF);
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
}

// The spare a built page gets, from the format's rule and the bit-serial
// parity.
Bytes ExpectedSpare(const Bytes& page, std::uint32_t mainBytes, std::uint32_t spareBytes, std::uint8_t kind)
{
    Bytes spare(spareBytes, 0xFF);
    spare[1] = 0x00;
    Bytes meta(512, 0xFF);
    meta[4] = kind;
    const std::size_t groupsAt = mainBytes == 2048 ? 12 : 20;
    for (std::size_t s = 0; s < mainBytes / 512; ++s) {
        const Bytes p = codetest::ReferenceParity53(page.data() + 512 * s, 512);
        std::copy(p.begin(), p.end(), meta.begin() + groupsAt + 8 * s);
        meta[groupsAt + 8 * s + 7] = 0x00;
    }
    const std::size_t copied = groupsAt + 8 * (mainBytes / 512);
    std::copy(meta.begin(), meta.begin() + copied, spare.begin() + 4);
    const Bytes pm = codetest::ReferenceParity53(meta.data(), 512);
    for (std::size_t c = 0; c < 2; ++c) {
        std::copy(pm.begin(), pm.end(), spare.begin() + 4 + copied + 8 * c);
        spare[4 + copied + 8 * c + 7] = 0x00;
    }
    return spare;
}

TEST(PocketMory, ContextPageReplacementsAndGapsOnThisPart)
{
    const Geometry g = Geometry::ThisPart(64, 8);
    // Lane 0: three bad data blocks in region 4, one in region 7 (above
    // half the die), the first context block.
    SchemeHarness h(PmCase("this_part", g, 48, kL64, {{{11, 12, 15, 20, 40}, {}, {}, {}}}));
    BlankImage(h, 20, 32);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 48u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 48u);

    // The context as the format lays it out.
    Bytes cxt(2012, 0xFF);
    tabletest::SetLe32(cxt, 0, 0);
    for (unsigned k = 0; k < 10; ++k) tabletest::SetLe16(cxt, 4 + 2 * k, 32 + k);
    cxt[134] = cxt[135] = 0x00;
    tabletest::SetLe32(cxt, 140, 0);   // block 21 chosen: (1 + 3) & 3
    tabletest::SetLe16(cxt, 144, 5);
    tabletest::SetLe32(cxt, 146, 0);
    tabletest::SetLe16(cxt, 150, 5);
    for (unsigned e = 0; e < 8; ++e) tabletest::SetLe16(cxt, 152 + 2 * e, 0);
    const std::uint32_t listed[] = {11, 12, 15, 40};
    for (unsigned e = 0; e < 4; ++e) tabletest::SetLe16(cxt, 152 + 2 * e, listed[e]);
    cxt[1752] = 0xBB;   // groups 1 (blocks 8-15) and 5 (40-47)
    cxt[2008] = 0x01;
    cxt[2009] = 0x00;
    EXPECT_EQ(Bytes(Scheme(h)->Context(0, 0), Scheme(h)->Context(0, 0) + 2012), cxt);

    Bytes page(g.PageBytes(), 0x00);
    std::copy(cxt.begin(), cxt.end(), page.begin());
    const Bytes spare = ExpectedSpare(page, 4096, 224, 0x00);
    std::copy(spare.begin(), spare.end(), page.begin() + 4096);
    EXPECT_EQ(tabletest::Programmed(h, 0, 21, 0), page);
    EXPECT_EQ(h.ProgrammedAt(0, 20), 21);
    // Eight parity groups from spare byte 24 on.
    EXPECT_EQ(Bytes(page.begin() + 4096 + 24, page.begin() + 4096 + 31),
              codetest::ReferenceParity53(page.data(), 512));

    // The third listed block of region 4 goes to Start_6 + 2.
    EXPECT_EQ(h.ProgrammedAt(0, 11), 24);
    EXPECT_EQ(h.ProgrammedAt(0, 12), 25);
    EXPECT_EQ(h.ProgrammedAt(0, 15), 26);
    EXPECT_EQ(h.ProgrammedAt(0, 40), 27);
    EXPECT_EQ(tabletest::Programmed(h, 0, 26, 3), h.ImagePage(15, 3));
    EXPECT_EQ(h.ProgrammedAt(0, 2), 2);
    // Lane 1: the first candidate, slot 3.
    EXPECT_EQ(h.ProgrammedAt(1, 20), 20);
    EXPECT_EQ(pocketmory::kInitialSlot, tabletest::Le16(Scheme(h)->Context(1, 0) + 140));
    // The blank reserved area is not programmed.
    EXPECT_TRUE(tabletest::Programmed(h, 1, 28, 0).empty());
    EXPECT_TRUE(tabletest::Programmed(h, 1, 24, 5).empty());

    // Gaps: 0 back in, 4-5 and 18-19 out, region 7's tail 56-63 out.
    const auto& ch = h.Host().SelectionChanges();
    for (unsigned long b : {4ul, 5ul, 18ul, 19ul, 56ul, 63ul})
        EXPECT_TRUE(skiptest::ChangeMade(ch, "map 1 block " + std::to_string(b) + " out")) << b;
    for (unsigned long b : {3ul, 6ul, 55ul}) EXPECT_FALSE(skiptest::ChangeMade(ch, "map 1 block " + std::to_string(b) + " out")) << b;
    EXPECT_EQ(Scheme(h)->Pad(1), 1u);
    EXPECT_EQ(Scheme(h)->Pad(3), 2u);
    EXPECT_EQ(Scheme(h)->Pad(5), 2u);
    EXPECT_EQ(Scheme(h)->Pad(7), 8u);
    schemetest::ExpectClean(h);
}

TEST(PocketMory, LargePagesOf2048GetFourParityGroups)
{
    const Geometry g = Geometry::LargePage2k(64, 8);
    SchemeHarness h(PmCase("2k", g, 48, kL64, {{{}, {13}, {}, {}}}));
    BlankImage(h, 20, 32);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    Bytes page(g.PageBytes(), 0x00);
    const unsigned char* cxt = Scheme(h)->Context(1, 0);
    std::copy(cxt, cxt + 2012, page.begin());
    std::fill(page.begin() + 2012, page.begin() + 2048, 0x00);
    const Bytes spare = ExpectedSpare(page, 2048, 64, 0x00);
    std::copy(spare.begin(), spare.end(), page.begin() + 2048);
    EXPECT_EQ(tabletest::Programmed(h, 1, 20, 0), page);
    EXPECT_EQ(h.ProgrammedAt(1, 13), 24);
    schemetest::ExpectClean(h);
}

TEST(PocketMory, MarkerPageOnBlocksOf128Pages)
{
    const Geometry g{64, 128, 2048, 64, 8, 8};
    SchemeHarness h(PmCase("marker", g, 8, kL64, {{{21}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    Bytes want(g.PageBytes(), 0xFF);
    want[0] = 0x01;   // block 21
    want[1] = 0x00;
    const Bytes spare = ExpectedSpare(want, 2048, 64, 0xFF);
    std::copy(spare.begin(), spare.end(), want.begin() + 2048);
    EXPECT_EQ(tabletest::PageFor(h, 0, 0, 126), want);
    EXPECT_EQ(tabletest::PageFor(h, 0, 0, 125), h.ImagePage(0, 125));
    schemetest::ExpectClean(h);
}

struct OptionCase {
    unsigned long option;
    std::uint32_t banks, plane, die;
};

TEST(PocketMory, OptionOfRegionOneNamesBanksPlanesAndDies)
{
    const OptionCase cases[] = {
        {0x00000000, 1, 1, 2048}, {0x01000000, 2, 1, 2048}, {0x10000000, 2, 1, 1024},
        {0x11000000, 4, 1, 1024}, {0x00010000, 1, 2, 2048},
    };
    for (const OptionCase& c : cases) {
        Layout l = kL64;
        l[0].option = c.option;
        SchemeHarness h(PmCase("option", Geometry::ThisPart(2048, 40), 8, l));
        h.Construct();
        h.Initialize();
        EXPECT_EQ(Scheme(h)->Banks(), c.banks) << std::hex << c.option;
        EXPECT_EQ(Scheme(h)->PlaneStep(), c.plane) << std::hex << c.option;
        EXPECT_EQ(Scheme(h)->DieSize(), c.die) << std::hex << c.option;
        ASSERT_FALSE(h.Detect());
        // Region 7 runs to the bank's last block; the seeds step by planes.
        EXPECT_EQ(Scheme(h)->Pad(7), 2048 / c.banks - 32 - 24) << std::hex << c.option;
        EXPECT_EQ(tabletest::Le16(Scheme(h)->Context(0, c.banks - 1) + 4), 32u / c.plane);
        EXPECT_EQ(tabletest::Le16(Scheme(h)->Context(0, c.banks - 1)), c.banks - 1);
        schemetest::ExpectClean(h);
    }
}

TEST(PocketMory, TwoBanksEachWithItsOwnContextAndSystemBlock)
{
    // 32 blocks a bank: TOC 2-3, pairs 4-5, data 6-9, context 10-13, VFS
    // 14-17, data 18-27.
    const Layout l{{{1, 1, 1, 0x01000000}, {2, 3, 1, 0}, {4, 5, 2, 0}, {6, 9, 4, 0},
                    {10, 13, 4, 0}, {14, 17, 4, 0}, {18, kEnd, 10, 0}}};
    const Geometry g = Geometry::ThisPart(64, 8);
    // Lane 1: bank 1's system block bad, and its TOC short as well: one
    // report.
    SchemeHarness h(PmCase("two_banks", g, 44, l, {{{32 + 7}, {32, 34, 35}, {}, {}}}));
    h.Run();
    ExpectLaneFailed(h, 1, "System block is bad, 32 bad block in socket 3 \n");
    // Bank 1's block 7 is its first listed block: reserved block 14 of bank 1.
    EXPECT_EQ(h.ProgrammedAt(0, 32 + 7), 32 + 14);
    EXPECT_EQ(tabletest::Le16(Scheme(h)->Context(0, 1) + 152), 7u);
    EXPECT_EQ(Scheme(h)->Context(0, 1)[0], 1);
    const Bytes ctx1 = tabletest::Programmed(h, 0, 32 + 10, 0);
    ASSERT_EQ(ctx1.size(), g.PageBytes());
    EXPECT_EQ(Bytes(ctx1.begin(), ctx1.begin() + 2012),
              Bytes(Scheme(h)->Context(0, 1), Scheme(h)->Context(0, 1) + 2012));
    EXPECT_EQ(Scheme(h)->Pad(7), 4u);
    schemetest::ExpectClean(h);
}

struct FailCase {
    const char* name;
    std::vector<std::uint32_t> bad;
    const char* line;
};

TEST(PocketMory, LanesWhoseLayoutCannotBeBuiltFail)
{
    const FailCase cases[] = {
        // Regions 4 and 7 together need more than the seven reserved blocks.
        {"vfs_shared", {10, 11, 12, 13, 14, 15, 32, 33}, "Not enough blocks in VFS reserved area on DUT4 \n"},
        // The reserved block a replacement would take is bad.
        {"vfs_block_bad", {24, 11}, "Not enough blocks in VFS reserved area on DUT4 \n"},
        {"toc", {2, 3, 4}, "Not enough blocks in TOC on DUT4 \n"},
        // A bad block in region 3 leaves a pair short.
        {"pairs", {7}, "Not enough good block pairs in region 3 on DUT4 \n"},
        // Neither status byte 0 nor 1 is good.
        {"context", {21, 22}, "No good context block on DUT4 \n"},
    };
    for (const FailCase& c : cases) {
        SchemeHarness h(PmCase(c.name, Geometry::ThisPart(64, 8), 48, kL64, {{c.bad, {}, {}, {}}}));
        h.Run();
        ExpectLaneFailed(h, 0, c.line);
        schemetest::ExpectClean(h);
    }
    // With no socket left the power-up answers so.
    SchemeHarness h(PmCase("none_left", Geometry::ThisPart(64, 8), 48, kL64, {{{7}, {}, {}, {}}}, 0x1));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    schemetest::ExpectClean(h);
}

TEST(PocketMory, PairsReachingTheLastBlockStayInTheMap)
{
    Layout l = kL64;
    l[6] = {33, kEnd, 31, 0};   // 33 ... 63: the last pair would be 63, 64
    SchemeHarness h(PmCase("last_block", Geometry::ThisPart(64, 8), 48, l, {{{63}, {}, {}, {}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(Scheme(h)->MapEntry(0, 63), 24u);
    EXPECT_EQ(Scheme(h)->MapEntry(1, 63), 63u);
    EXPECT_EQ(Scheme(h)->Pad(7), 0u);
    schemetest::ExpectClean(h);
}

struct SettingCase {
    const char* name;
    unsigned region;   // 1-based
    R value;
    const char* text;
};

TEST(PocketMory, RegionSettingsAreChecked)
{
    const SettingCase cases[] = {
        {"end_past_device", 4, {10, 65, 8, 0}, "Partition End Address exceeds device size."},
        {"out_of_order", 4, {8, 19, 8, 0}, "PocketMory regions are out of order."},
        {"tail_negative", 7, {32, kEnd, 40, 0}, "PocketMory regions are out of order."},
        {"context_region_too_long", 6, {29, 31, 2, 0}, "PocketMory regions exceed the VFL context."},
    };
    for (const SettingCase& c : cases) {
        Layout l = kL64;
        l[c.region - 1] = c.value;
        SchemeHarness h(PmCase(c.name, Geometry::ThisPart(64, 8), 48, l));
        ExpectInitializeError(h, 553, c.text);
    }
    {
        // A reserved area longer than the context's list.
        Layout l = kL64;
        l[6] = {900, kEnd, 100, 0};
        SchemeHarness h(PmCase("reserved_too_long", Geometry::ThisPart(2048, 40), 8, l));
        ExpectInitializeError(h, 553, "PocketMory regions exceed the VFL context.");
    }
    SchemeHarness h(PmCase("missing", Geometry::ThisPart(64, 8), 48, kL64));
    h.Host().ClearSetting("PocketMory 7 Option");
    ExpectInitializeError(h, 553, "Missing parameter: PocketMory 7 Option");
}

TEST(PocketMory, EveryPowerUpRebuildsTheContexts)
{
    SchemeHarness h(PmCase("again", Geometry::ThisPart(64, 8), 48, kL64, {{{12}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    ASSERT_FALSE(h.Detect());
    EXPECT_EQ(Scheme(h)->Context(0, 0)[1752], 0xBF);
    // The next device set has no bad blocks.
    h.Scheme()->NewDevicesNotify();
    ASSERT_FALSE(h.Scheme()->BadBlocksReadNotify());
    EXPECT_EQ(Scheme(h)->Context(0, 0)[1752], 0xFF);
    EXPECT_EQ(tabletest::Le16(Scheme(h)->Context(0, 0) + 152), 0u);
    EXPECT_EQ(tabletest::Le16(Scheme(h)->Context(0, 0) + 144), 0u);
    EXPECT_EQ(Scheme(h)->MapEntry(0, 12), 12u);
    schemetest::ExpectClean(h);
}

TEST(PocketMory, RandomBadBlocksKeepTheInvariants)
{
    // Images carry data only where the layout places it: the TOC's first
    // block, the pair region and the data regions.
    auto image = [](SchemeHarness& h) {
        BlankImage(h, 1, 2);
        BlankImage(h, 3, 6);
        BlankImage(h, 20, 32);
    };
    tabletest::RandomInvariants("this_part", PmCase("", Geometry::ThisPart(64, 8), 40, kL64), 6, image);
    tabletest::RandomInvariants("2k", PmCase("", Geometry::LargePage2k(64, 8), 40, kL64), 6, image);
}

}  // namespace
