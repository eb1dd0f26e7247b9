// "Multi bad block scheme multi partition style" with the BCH t = 4 table
// (0xF9) through the scheme harness: the table pages byte for byte
// (parity from the test's own long division), their placement and version,
// the table read back, groups, and the setting checks.
#include <gtest/gtest.h>

#include "BBMgr_MBBS_MPF_BCH4.h"
#include "BchReference.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;
namespace bchref = codetest::bchref;

constexpr unsigned long kBch4 = 0xF9;

Settings Parts(std::vector<std::array<std::uint32_t, 3>> parts, Settings extra = {})
{
    Settings s;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const std::string p = "ALG_MBBS: Partition " + std::to_string(n) + " ";
        s.push_back({p + "Start", parts[n][0]});
        s.push_back({p + "Length", parts[n][1]});
        s.push_back({p + "Size", parts[n][2]});
    }
    for (auto& e : extra) s.push_back(e);
    return s;
}

// Partition 0 in groups of 3 (0 ... 5), partition 1 skipped (8 ... 29).
const Settings kParts = Parts({{0, 6, 6}, {8, 16, 22}});

// The stored table page of 2048 + 64 (8-bit) from its layout.
std::vector<std::uint8_t> ExpectedPage(const Geometry& g, bool mainCopy, std::uint8_t version,
                                       const std::vector<std::uint32_t>& bad)
{
    std::vector<std::uint8_t> logical(g.PageBytes(), 0xFF);
    for (std::uint32_t b : bad) logical[b / 4] = static_cast<std::uint8_t>(logical[b / 4] & ~(3u << (2 * (b % 4))));
    const bchref::Bits gen = bchref::FromHex(bchref::kG13T4);
    for (std::size_t k = 0; k < 4; ++k) {
        const bchref::Bytes sector(logical.begin() + 512 * k, logical.begin() + 512 * k + 512);
        bchref::Bytes parity = bchref::PackMsbFirst(bchref::Parity(bchref::MsbFirstBits(sector), gen), 7);
        parity.push_back(0);
        std::copy(parity.begin(), parity.end(), logical.begin() + 2048 + 8 * k);
    }
    const char* magic = mainCopy ? "Bbt0" : "1tbB";
    for (int i = 0; i < 4; ++i) logical[2048 + 56 + i] = static_cast<std::uint8_t>(magic[i]);
    logical[2048 + 60] = version;
    std::vector<std::uint8_t> raw(g.PageBytes(), 0xFF);
    for (std::size_t k = 0; k < 4; ++k) {
        std::copy_n(logical.begin() + 512 * k, 512, raw.begin() + 520 * k);
        std::copy_n(logical.begin() + 2048 + 8 * k, 8, raw.begin() + 520 * k + 512);
    }
    std::copy(logical.begin() + 2048 + 32, logical.end(), raw.begin() + 2080);
    return raw;
}

SchemeCase Case(std::string name, Geometry g, std::uint32_t img, BadLists bad = {}, Settings extra = {})
{
    Settings s = kParts;
    for (auto& e : extra) s.push_back(e);
    s.push_back({"bad block detection", 2});
    return PartCase(std::move(name), kBch4, g, img, s, std::move(bad));
}

// Fresh devices: version 0x00, each lane's own cells, "Bbt0" on the
// highest good block of the area and "1tbB" on the next; then the next
// power-up reads them back and counts the version up.
TEST(MbbsBch4, FreshTablesThenReadBack)
{
    const Geometry g = Geometry::LargePage2k(64, 8);
    const BadLists bad = {{{}, {9}, {63}, {4, 10, 11}}};
    SchemeHarness h(Case("fresh", g, 30, bad));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const std::uint32_t top = lane == 2 ? 62 : 63;
        EXPECT_EQ(h.DevicePage(lane, top, 0), ExpectedPage(g, true, 0x00, bad[lane])) << lane;
        EXPECT_EQ(h.DevicePage(lane, top - 1, 0), ExpectedPage(g, false, 0x00, bad[lane])) << lane;
        EXPECT_EQ(h.DevicePage(lane, top, 1), std::vector<std::uint8_t>(g.PageBytes(), 0xFF)) << lane;
    }
    // Groups of three: lane 3's bad block 4 leaves 3 and 5 in place.
    EXPECT_EQ(h.ProgrammedAt(3, 3), 3);
    EXPECT_EQ(h.ProgrammedAt(3, 4), -1);
    EXPECT_EQ(h.ProgrammedAt(3, 5), 5);
    EXPECT_EQ(h.ProgrammedAt(1, 9), 10);
    EXPECT_FALSE(h.Detect());
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(h.Scheme() ? static_cast<BBMgr_MBBS_MPF_BCH4*>(h.Scheme())->LogicPage(lane)[2048 + 60] : 0, 1);
    EXPECT_EQ(h.PowerUpTable()[10], 0x8);
    EXPECT_EQ(h.PowerUpTable()[63], 0x4);
    schemetest::ExpectClean(h);
}

TEST(MbbsBch4, InitVersionSetting)
{
    const Geometry g = Geometry::LargePage2k(64, 8);
    SchemeHarness h(Case("version5", g, 30, {}, {{"MBBS BCH4: BB-Table Init Version", 5}}));
    h.Run();
    EXPECT_EQ(h.DevicePage(0, 63, 0), ExpectedPage(g, true, 5, {}));
    schemetest::ExpectClean(h);
}

// The first copy with either magic, from the location down, is taken; a
// lane with none starts from an erased page whatever it read last.
TEST(MbbsBch4, FirstMagicTakenAndNoTableStartsErased)
{
    const Geometry g = Geometry::LargePage2k(64, 8);
    SchemeHarness h(Case("first-magic", g, 30));
    for (int lane = 0; lane < 3; ++lane) {
        h.SetDevicePage(lane, 63, 0, ExpectedPage(g, false, 7, {20}));
        h.SetDevicePage(lane, 62, 0, ExpectedPage(g, true, 9, {21}));
    }
    std::vector<std::uint8_t> junk(g.PageBytes(), 0x00);
    h.SetDevicePage(3, 60, 0, junk);
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    auto& s = static_cast<BBMgr_MBBS_MPF_BCH4&>(*h.Scheme());
    EXPECT_EQ(s.LogicPage(0)[2048 + 60], 8);
    EXPECT_EQ(s.LogicPage(0)[5], 0xFC) << "block 20 from the first copy";
    EXPECT_EQ(s.LogicPage(3)[2048 + 60], 0);
    EXPECT_EQ(std::vector<std::uint8_t>(s.LogicPage(3), s.LogicPage(3) + 2048), std::vector<std::uint8_t>(2048, 0xFF));
    schemetest::ExpectClean(h);
}

TEST(MbbsBch4, SettingChecks)
{
    struct E {
        const char* name;
        Geometry g;
        Settings s;
        const char* text;
    };
    const E cases[] = {
        {"this-part", Geometry::ThisPart(2048), kParts, "This BBM only support large page device."},
        {"group-0", Geometry::LargePage2k(64), Parts({{0, 6, 6}}, {{"MBBS BCH4: Blocks Group for U-Boot", 0}}),
         "Unexpected setting for MBBS BCH4: Blocks Group for U-Boot"},
        {"group-size", Geometry::LargePage2k(64), Parts({{0, 5, 6}}), "U-Boot Size must be multiple of Blocks Group."},
        {"location", Geometry::LargePage2k(64), Parts({{0, 6, 6}}, {{"BB-Table location", 64}}),
         "BB-Table location or reserved block number error."},
        {"reserved", Geometry::LargePage2k(64), Parts({{0, 6, 6}}, {{"BB-Table reserved block number", 1}}),
         "BB-Table location or reserved block number error."},
        {"boundary", Geometry::LargePage2k(64), Parts({{0, 6, 6}}, {{"ALG_MBBS: BBS 0 partition", 16}}),
         "Unexpected setting for ALG_MBBS: BBS 0 partition"},
    };
    for (const E& e : cases) {
        SchemeHarness h(PartCase(e.name, kBch4, e.g, 0, e.s));
        h.Construct();
        const sim::HostError err = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(err.code, 553) << e.name;
        EXPECT_EQ(err.text, e.text) << e.name;
        schemetest::ExpectClean(h);
    }
}

// Partition data reaching a table block fail that lane instead.
TEST(MbbsBch4, DataOnTheTableAreaFailsTheLane)
{
    SchemeHarness h(PartCase("clash", kBch4, Geometry::LargePage2k(64), 0, Parts({{0, 6, 6}, {40, 20, 24}}),
                             {{{}, {}, {45, 46, 47, 48}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x4, "Not enough blocks to store BBTable on SKT 2 \n");
    schemetest::ExpectClean(h);
}

TEST(MbbsBch4, WarningWhenATableBlockWasSelected)
{
    SchemeHarness h(PartCase("warn", kBch4, Geometry::LargePage2k(64), 0, Parts({{0, 6, 6}, {8, 56, 56}})));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Warning: BBT reserved block 63 may be replaced with BBT information!\n"));
    EXPECT_TRUE(h.Host().IsSelected(1, 62));
    EXPECT_TRUE(h.Host().IsSelected(1, 63));
    schemetest::ExpectClean(h);
}

}  // namespace
