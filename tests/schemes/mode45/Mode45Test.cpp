// "Brenmoor Mode4 style" and "Brenmoor Mode5 style" through the scheme
// harness: where the image and the table block land, the table page's bytes
// (written out here from the device layout), the selection, the failures
// and the invariants over random bad-block lists on several geometries.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "BBMgr_ModeTableSkip.h"
#include "SchemeHarness.h"
#include "SimHost.h"
#include "SkipTestUtil.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::MakeCase;
using skiptest::NthGoodFrom;

constexpr unsigned long kMode4 = 0x35;
constexpr unsigned long kMode5 = 0x48;

const char* Label(unsigned long id) { return id == kMode4 ? "mode4" : "mode5"; }

// The table page a socket with these listed blocks must carry.
std::vector<std::uint8_t> ExpectedTable(unsigned long id, std::uint32_t pageBytes,
                                        const std::vector<std::uint32_t>& listed)
{
    std::vector<std::uint8_t> p(pageBytes, 0xFF);
    const std::string sig = id == kMode4 ? "NAND128MMODE4" : "NAND002GMODE5";
    for (std::size_t i = 0; i < sig.size(); ++i) p[i] = static_cast<std::uint8_t>(sig[i]);
    p[13] = 0x00;
    const std::uint32_t count = static_cast<std::uint32_t>(listed.size()) + 1;
    std::size_t at = 0;
    if (id == kMode4) {
        p[16] = static_cast<std::uint8_t>(count & 0xFF);
        p[17] = 0x00;
        p[18] = 0x00;
        at = 19;
    } else {
        p[16] = static_cast<std::uint8_t>(count & 0xFF);
        p[17] = static_cast<std::uint8_t>((count >> 8) & 0xFF);
        p[18] = 0x00;
        p[19] = 0x00;
        at = 20;
    }
    for (std::uint32_t b : listed) {
        p[at++] = static_cast<std::uint8_t>(b & 0xFF);
        p[at++] = static_cast<std::uint8_t>(b >> 8);
    }
    return p;
}

BBMgr_ModeTableSkip& Mode(SchemeHarness& h)
{
    auto* s = dynamic_cast<BBMgr_ModeTableSkip*>(h.Scheme());
    if (!s) throw std::logic_error("not a table-page skip scheme");
    return *s;
}

// Every lane still in the job: image block k on the (k+1)-th good block,
// the table page on every page of block 0, and the image read back.
void ExpectLaidOut(SchemeHarness& h, std::uint32_t offered)
{
    const SchemeCase& c = h.Case();
    const std::uint32_t pages = c.geo.pages_per_blk;
    for (int lane = 0; lane < 4; ++lane) {
        if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
        const auto& bad = c.bad[lane];
        for (std::uint32_t k = 0; k + 1 < offered; ++k) {
            const std::int64_t at = h.ProgrammedAt(lane, k);
            ASSERT_EQ(at, NthGoodFrom(bad, 1, k)) << c.name << " lane " << lane << " logical " << k;
            const auto& blk = h.Device(lane).blocks.at(static_cast<std::uint32_t>(at));
            ASSERT_EQ(blk.pages.size(), pages);
            EXPECT_EQ(blk.pages.at(0), h.ImagePage(k, 0));
            EXPECT_EQ(blk.pages.at(pages - 1), h.ImagePage(k, pages - 1));
        }
        ASSERT_EQ(h.ProgrammedAt(lane, offered - 1), 0) << c.name << " lane " << lane << ": table block";
        const auto want = ExpectedTable(c.schemeId, c.geo.PageBytes(), skiptest::Sorted(bad));
        const auto& table = h.Device(lane).blocks.at(0);
        ASSERT_EQ(table.pages.size(), pages);
        for (std::uint32_t p = 0; p < pages; ++p)
            ASSERT_EQ(table.pages.at(p), want) << c.name << " lane " << lane << " table page " << p;
    }
    if (h.Host().LanesInJob()) {
        EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, offered - 1)) << c.name << ": read back differs from the image";
    }
}

// ---- the table page's literal bytes, per geometry ----

struct BytesCase {
    unsigned long id;
    Geometry geo;
    std::vector<std::uint8_t> bytesFrom16;   // bytes 16 on, up to the first 0xFF fill
};

// Test output names the case, not its bytes.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << Label(c.id) << "_" << c.geo.page_words << "w" << c.geo.word_bits; }

class TablePageBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(TablePageBytes, SocketWithBadBlocks5And300)
{
    const BytesCase& bc = GetParam();
    SchemeHarness h(MakeCase(Label(bc.id), bc.id, bc.geo, 6, {{{300, 5}, {}, {7, 8}, {}}}));
    h.Run();
    ExpectLaidOut(h, 7);
    const auto& page = h.Device(0).blocks.at(0).pages.at(0);
    const std::string sig(page.begin(), page.begin() + 13);
    EXPECT_EQ(sig, bc.id == kMode4 ? "NAND128MMODE4" : "NAND002GMODE5");
    EXPECT_EQ(page[13], 0x00);
    EXPECT_EQ(page[14], 0xFF);
    EXPECT_EQ(page[15], 0xFF);
    for (std::size_t i = 0; i < bc.bytesFrom16.size(); ++i) EXPECT_EQ(page[16 + i], bc.bytesFrom16[i]) << "byte " << 16 + i;
    for (std::size_t i = 16 + bc.bytesFrom16.size(); i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << "byte " << i;
    EXPECT_EQ(page.size(), bc.geo.PageBytes()) << "the table fills the whole page, spare area included";
    schemetest::ExpectClean(h);
}

const std::vector<std::uint8_t> kMode4Bytes = {0x03, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01};
const std::vector<std::uint8_t> kMode5Bytes = {0x03, 0x00, 0x00, 0x00, 0x05, 0x00, 0x2C, 0x01};

INSTANTIATE_TEST_SUITE_P(
    Geometries, TablePageBytes,
    ::testing::Values(BytesCase{kMode4, Geometry::ThisPart(512, 40), kMode4Bytes},
                      BytesCase{kMode5, Geometry::ThisPart(512, 40), kMode5Bytes},
                      BytesCase{kMode4, Geometry::LargePage2k(512), kMode4Bytes},
                      BytesCase{kMode5, Geometry::SmallPage512(512), kMode5Bytes},
                      BytesCase{kMode4, Geometry::Bus16(512), kMode4Bytes},
                      BytesCase{kMode5, Geometry::Bus16(512), kMode5Bytes}),
    [](const ::testing::TestParamInfo<BytesCase>& i) {
        return std::string(Label(i.param.id)) + "_" + std::to_string(i.param.geo.page_words) + "w" +
               std::to_string(i.param.geo.word_bits);
    });

// ---- the Part's worked examples ----

class ModeBoth : public ::testing::TestWithParam<unsigned long> {};

TEST_P(ModeBoth, TableBlockIsTheLastLogicalBlockOnBlock0)
{
    // Offset 0, no bad blocks, 100 image blocks on the full part.
    SchemeHarness h(MakeCase("full_part", GetParam(), Geometry::ThisPart(2048, 40), 100, {}, 0x1));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    BadBlockMgr& s = *h.Scheme();
    EXPECT_EQ(s.NumBlocksProgGet(), 101u);
    EXPECT_EQ(s.NumBlocksReadGet(), 100u);
    EXPECT_EQ(h.Translate(0)[0], 1u);
    EXPECT_EQ(h.Translate(99)[0], 100u);
    const auto table = h.Translate(100);
    for (unsigned long p : table) EXPECT_EQ(p, 0u);
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, ImageLargerThanTheRoom)
{
    SchemeHarness h(MakeCase("room", GetParam(), Geometry::SmallPage512(64, 10), 60, {}, 0x1));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 55u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 54u);
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, DeviceBlocksOffsetMovesTheImageAndDropsTheTable)
{
    {
        SchemeCase c = MakeCase("offset3", GetParam(), Geometry::SmallPage512(64, 4), 8, {{{}, {20}, {}, {4, 5}}});
        c.settings = {{"device blocks offset", 3}};
        SchemeHarness h(c);
        h.Run();
        BadBlockMgr& s = *h.Scheme();
        EXPECT_EQ(s.NumBlocksProgGet(), 8u);
        EXPECT_EQ(s.NumBlocksReadGet(), 8u);
        for (int lane = 0; lane < 4; ++lane) {
            for (std::uint32_t k = 0; k < 8; ++k)
                EXPECT_EQ(h.ProgrammedAt(lane, k), NthGoodFrom(c.bad[lane], 0, k + 4)) << "lane " << lane << " logical " << k;
            for (std::uint32_t b = 0; b < 4; ++b) EXPECT_EQ(h.Device(lane).blocks.at(b).pages.size(), 0u);
        }
        EXPECT_EQ(h.Translate(0)[0], 4u);
        EXPECT_EQ(h.Translate(0)[3], 6u);
        EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, h.Case().imageBlocks));
        schemetest::ExpectClean(h);
    }
    SchemeCase big = MakeCase("offset3_room", GetParam(), Geometry::SmallPage512(64, 4), 60, {});
    big.settings = {{"device blocks offset", 3}};
    SchemeHarness h2(big);
    h2.Construct();
    h2.Initialize();
    EXPECT_EQ(h2.Scheme()->NumBlocksProgGet(), 57u);
    EXPECT_EQ(h2.Scheme()->NumBlocksReadGet(), 57u);
    schemetest::ExpectClean(h2);
}

TEST_P(ModeBoth, CountOf255ListedBlocksWraps)
{
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 1; b <= 255; ++b) bad.push_back(b);
    SchemeHarness h(MakeCase("list255", GetParam(), Geometry::LargePage2k(1024, 300), 4, {{bad, {}, {}, {}}}, 0x3));
    h.Run();
    ExpectLaidOut(h, 5);
    const auto& page = h.Device(0).blocks.at(0).pages.at(0);
    if (GetParam() == kMode4) {
        EXPECT_EQ(page[16], 0x00) << "256 in 8 bits";
        EXPECT_EQ(page[19], 0x01);
        EXPECT_EQ(page[20], 0x00);
    } else {
        EXPECT_EQ(page[16], 0x00);
        EXPECT_EQ(page[17], 0x01);
        EXPECT_EQ(page[20], 0x01);
    }
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, ListLongerThanOnePageFailsThatSocket)
{
    // 528-byte pages hold 254 entries after the header.
    std::vector<std::uint32_t> fits;
    std::vector<std::uint32_t> tooMany;
    for (std::uint32_t b = 1; b <= 254; ++b) fits.push_back(b);
    for (std::uint32_t b = 1; b <= 255; ++b) tooMany.push_back(b + 300);
    SchemeHarness h(MakeCase("too_long", GetParam(), Geometry::SmallPage512(600, 300), 4, {{tooMany, fits, {}, {}}}));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x1u, "Bad block table does not fit into one page on Skt4 (255 blocks, room for 254)");
    const auto& f = h.Host().FailReports()[0];
    EXPECT_EQ(f.op, 6);
    EXPECT_EQ(f.mask, 0x1u);
    EXPECT_EQ(f.address, 0u);
    EXPECT_EQ(f.value, 1u);
    EXPECT_TRUE(h.Device(0).blocks.empty() || h.Device(0).blocks.at(0).pages.empty());
    ExpectLaidOut(h, 5);
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, BadBlock0FailsTheSocketAndWritesNoTable)
{
    SchemeHarness h(MakeCase("block0", GetParam(), Geometry::SmallPage512(64, 6), 5, {{{}, {}, {9, 0}, {}}}));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0xBu);
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Block 0 is bad on Skt2"));
    for (const auto& [b, blk] : h.Device(2).blocks) EXPECT_TRUE(blk.pages.empty()) << "block " << b;
    ExpectLaidOut(h, 6);
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, EveryDeviceLeftEndsAfterDetection)
{
    SchemeHarness h(MakeCase("none_left", GetParam(), Geometry::SmallPage512(64, 6), 5, {{{0}, {0}, {}, {}}}, 0x3));
    h.Run();
    EXPECT_TRUE(h.DetectResult());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, PageLookupRefusesBlocksAndPagesOutsideTheJob)
{
    SchemeHarness h(MakeCase("bounds", GetParam(), Geometry::SmallPage512(64, 6), 5, {{{3}, {}, {}, {}}}));
    h.Run();
    BadBlockMgr& s = *h.Scheme();
    ImagePageInfo window = h.Host().MakeWindow(0, 5);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* data[4] = {};
    s.PageDataGet(5, 31, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(data[lane], Mode(h).TablePage(lane));
    auto err = [&](unsigned long block, unsigned long page) {
        try {
            s.PageDataGet(block, page, mode, data, window);
        } catch (const sim::HostError& e) {
            return e.code;
        }
        return -1;
    };
    EXPECT_EQ(err(6, 0), 40) << "one past the table block";
    EXPECT_EQ(err(5, 32), 40) << "one past the last page of the table block";
    EXPECT_EQ(err(0, 32), 40) << "one past the last page of an image block";
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, RescanRebuildsTheTablePages)
{
    SchemeHarness h(MakeCase("rescan", GetParam(), Geometry::SmallPage512(64, 6), 5, {{{3}, {}, {}, {}}}));
    h.Run();
    BBMgr_ModeTableSkip& s = Mode(h);
    const std::uint32_t n = h.Case().geo.PageBytes();
    EXPECT_TRUE(std::equal(s.TablePage(0), s.TablePage(0) + n, ExpectedTable(GetParam(), n, {3}).begin()));
    s.NewDevicesNotify();
    s.ReportBadBlock(0x3, 17);
    s.ReportBadBlock(0x1, 40);
    EXPECT_FALSE(s.BadBlocksReadNotify());
    EXPECT_TRUE(std::equal(s.TablePage(0), s.TablePage(0) + n, ExpectedTable(GetParam(), n, {17, 40}).begin()));
    EXPECT_TRUE(std::equal(s.TablePage(1), s.TablePage(1) + n, ExpectedTable(GetParam(), n, {17}).begin()));
    EXPECT_TRUE(std::equal(s.TablePage(3), s.TablePage(3) + n, ExpectedTable(GetParam(), n, {}).begin()));
    schemetest::ExpectClean(h);
}

TEST_P(ModeBoth, SelectionLogAndTraceLines)
{
    const unsigned long id = GetParam();
    {
        SchemeHarness h(MakeCase("select", id, Geometry::SmallPage512(64, 6), 5, {}));
        h.Run();
        const auto& changes = h.Host().SelectionChanges();
        if (id == kMode5) {
            EXPECT_EQ(changes, (std::vector<std::string>{"map 0 block 5 in", "map 1 block 5 in"}));
            EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Bad blocking scheme = Brenmoor Mode5 style"));
        } else {
            EXPECT_TRUE(changes.empty());
            EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Bad blocking scheme = Brenmoor Mode4 style"));
        }
        schemetest::ExpectClean(h);
        EXPECT_TRUE(testsupport::ConsoleHas(id == kMode4 ? "BBMgr_MODE4: dtor" : "BBMgr_MODE5: dtor"));
        EXPECT_TRUE(testsupport::ConsoleHas("BBMgr_Skip: dtor"));
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ModeBoth, ::testing::Values(kMode4, kMode5),
                         [](const ::testing::TestParamInfo<unsigned long>& i) { return Label(i.param); });

// ---- invariants over random bad-block lists ----

class ModeRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(ModeRandom, LayoutAndInvariants)
{
    const skiptest::SeededCase& rc = GetParam();
    std::mt19937 rng(rc.seed);
    for (int round = 0; round < 3; ++round) {
        SchemeCase c = MakeCase(std::string(Label(rc.id)) + " seed " + std::to_string(rc.seed) + " round " +
                                std::to_string(round),
                            rc.id, rc.geo, rc.img, {});
        c.lanes = 1u + rng() % 15u;
        c.windowBlocks = rng() % 2 ? 0 : 3;
        std::array<bool, 4> fails{};
        for (int lane = 0; lane < 4; ++lane) {
            const std::uint32_t n = rng() % (rc.geo.blk_bad_max + 3);
            c.bad[lane] = skiptest::RandomBlocks(rng, rng() % 8 == 0 ? 0 : 1, rc.geo.dev_blocks, n);
            const bool inJob = (c.lanes >> lane) & 1;
            fails[lane] = inJob && (c.bad[lane].size() > rc.geo.blk_bad_max || skiptest::Contains(c.bad[lane], 0));
        }
        SchemeHarness h(c);
        h.Run();
        for (int lane = 0; lane < 4; ++lane) {
            const bool inJob = (c.lanes >> lane) & 1;
            EXPECT_EQ(((h.Host().LanesInJob() >> lane) & 1) != 0, inJob && !fails[lane]) << c.name << " lane " << lane;
        }
        const std::uint32_t offered = std::min(rc.img, rc.geo.dev_blocks - rc.geo.blk_bad_max) + 1;
        EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), offered);
        if (h.Host().LanesInJob()) ExpectLaidOut(h, offered);
        schemetest::ExpectClean(h);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModeRandom,
                         ::testing::ValuesIn(skiptest::SeededCases(
                             {Geometry::ThisPart(96, 12), Geometry::LargePage2k(128, 16),
                              Geometry::SmallPage512(128, 16), Geometry::Bus16(128, 16)},
                             {{kMode4, "mode4"}, {kMode5, "mode5"}}, 1, 1,
                             [](const Geometry& g) { return g.page_words == 4096 ? 6u : 40u; })),
                         skiptest::SeededCaseName);

}  // namespace
