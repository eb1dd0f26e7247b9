// "Monahans_FX41_MIX": the front area of M blocks under the 'NR' relocation
// rule, the FlashFX 4.1 area above it, the header on the file-system
// area's BMP pages, the settings refused, and the two built schemes given
// back to the module pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BBMgr_Monahans_FX41_MIX.h"
#include "LM_Phapi.h"
#include "MonahansTestUtil.h"
#include "OseSim.h"

namespace {

using namespace montest;
using testsupport::HostErrorOf;

constexpr unsigned long kMix = 0xEC;
constexpr const char* kFrontBlocks = "MONFX41_MIX: Monahans blocks";
constexpr const char* kUnit = "bbm\\BBMgr_Monahans_FX41_MIX";
const std::uint8_t kHeader[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
const std::uint8_t kBmpSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

// 256 blocks, M = 6, R = 8: the file-system view has 242 device blocks, so
// its reserved area is 242 * 24 / 1024 = 5 blocks (view 237-241, device
// 243-247); 111 image blocks leave it 97 - 5 = 92 user blocks, F = 94 and
// F + M = 100. The front area's pool is device 248-255.
constexpr std::uint32_t kDevBlocks = 256;
constexpr std::uint32_t kImageBlocks = 111;
constexpr std::uint32_t kM = 6;
constexpr std::uint32_t kR = 8;
constexpr std::uint32_t kEnd = 100;          // F + M
constexpr std::uint32_t kFsRbaFirst = 243;   // the file-system area's reserved blocks on the device
constexpr std::uint32_t kPoolFirst = kDevBlocks - kR;

SchemeCase MixCase(std::array<std::vector<std::uint32_t>, 4> bad = {}, std::uint32_t imageBlocks = kImageBlocks)
{
    SchemeCase c = schemetest::MakeCase("mix", kMix, Geometry::LargePage2k(kDevBlocks, 20), imageBlocks, std::move(bad));
    c.settings = {{kReserved, kR}};
    return c;
}

bool LogHas(SchemeHarness& h, const std::string& line)
{
    const auto& log = h.Host().JobLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

std::string LogLine(unsigned m, unsigned r)
{
    return "Monahans Managed Area takes #" + std::to_string(m) +
           " blocks(in the front of the chip) and reserved #" + std::to_string(r) +
           " blocks for BB(at the end of the chip)\n";
}

TEST(MonahansFx41Mix, FrontBlocksDefaultToSixAndBothSchemesAreNamed)
{
    SchemeHarness h(MixCase());
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(LogHas(h, LogLine(6, kR)));
    EXPECT_TRUE(LogHas(h, "Bad blocking scheme = Monahans BBM"));
    EXPECT_TRUE(LogHas(h, "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), kEnd);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), kEnd);
    schemetest::ExpectClean(h);
}

TEST(MonahansFx41Mix, ReservedDefaultsToOneBelowTheFrontBlocksButTheFrontSchemeNeedsIt)
{
    SchemeCase c = MixCase();
    c.settings = {{kFrontBlocks, 7}};
    SchemeHarness h(c);
    h.Construct();
    const auto e = HostErrorOf([&] { h.Initialize(); });
    EXPECT_TRUE(LogHas(h, LogLine(7, 6)));
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Missed Special Feature 'MON: Number of Reserved blocks'");
    schemetest::ExpectClean(h);
}

TEST(MonahansFx41Mix, TheTopTwoFileSystemBlocksAreSwitchedIn)
{
    SchemeHarness h(MixCase());
    h.Host().SelectBlock(1, kEnd - 2, false);
    h.Host().SelectBlock(1, kEnd - 1, false);
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Host().IsSelected(1, kEnd - 2));
    EXPECT_TRUE(h.Host().IsSelected(1, kEnd - 1));
    // The front scheme's pool stays out.
    for (std::uint32_t b = kPoolFirst; b < kDevBlocks; ++b) EXPECT_FALSE(h.Host().IsSelected(1, b)) << b;
    schemetest::ExpectClean(h);
}

// Lane 0: a bad front-area block; lane 1: a bad file-system-area block;
// lanes 2 and 3 without bad blocks.
TEST(MonahansFx41Mix, RoutesBlocksAndPagesToTheAreaSchemes)
{
    const std::vector<std::uint32_t> front{3}, fs{20};
    SchemeHarness h(MixCase({{front, fs, {}, {}}}));
    h.Run();

    const Pool pool{kR, kDevBlocks};
    // The front area under the 'NR' rule, the file-system area shifted up by M.
    EXPECT_EQ(h.ProgrammedAt(0, 3), Mapped(front, pool, 3));
    EXPECT_EQ(h.ProgrammedAt(0, 20), 20);
    const std::int64_t moved = h.ProgrammedAt(1, 20);
    EXPECT_GE(moved, kFsRbaFirst);
    EXPECT_LT(moved, kPoolFirst);
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t b : {kEnd - 2, kEnd - 1}) {
            const std::int64_t at = h.ProgrammedAt(lane, b);
            EXPECT_GE(at, kFsRbaFirst) << lane << " " << b;
            EXPECT_LT(at, kPoolFirst) << lane << " " << b;
        }
        EXPECT_EQ(h.ProgrammedAt(lane, kEnd), -1) << lane;
    }

    // The block in the file-system area is in the front scheme's table:
    // 'N' 'R', one entry, block 20 and its replacement from the pool.
    const auto table = h.DevicePage(1, 0, 63);
    const std::int64_t repl = Mapped(fs, pool, 20);
    const std::vector<std::uint8_t> head{0x4E, 0x52, 0x01, 0x00, 20, 0x00, static_cast<std::uint8_t>(repl),
                                         static_cast<std::uint8_t>(repl >> 8)};
    EXPECT_EQ(std::vector<std::uint8_t>(table.begin(), table.begin() + 8), head);
    // ... and in the file-system scheme's block map as its block 20 - M.
    const auto bmp1 = h.DevicePage(1, static_cast<std::uint32_t>(h.ProgrammedAt(1, kEnd - 2)), 0);
    const std::vector<std::uint8_t> replaces{20 - kM, 0x00, 0x00, 0x80};
    bool listed = false;
    for (std::size_t at = 32; at + 4 <= 2048 && !listed; at += 4)
        listed = std::equal(replaces.begin(), replaces.end(), bmp1.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_TRUE(listed);

    for (int lane = 0; lane < 4; ++lane) {
        const auto phys = [&](std::uint32_t b) { return static_cast<std::uint32_t>(h.ProgrammedAt(lane, b)); };
        // Page 0 of both BMP blocks: the file-system scheme's page with the header.
        for (std::uint32_t b : {kEnd - 2, kEnd - 1}) {
            const auto p = h.DevicePage(lane, phys(b), 0);
            EXPECT_TRUE(std::equal(kBmpSignature, kBmpSignature + 8, p.begin())) << lane << " " << b;
            EXPECT_TRUE(std::equal(kHeader, kHeader + 8, p.begin() + 2048)) << lane << " " << b;
        }
        // Page 1 of block 98 and page 0 of block 97: image pages, from the front scheme.
        EXPECT_EQ(h.DevicePage(lane, phys(kEnd - 2), 1), h.ImagePage(kEnd - 2, 1)) << lane;
        EXPECT_EQ(h.DevicePage(lane, phys(kEnd - 3), 0), h.ImagePage(kEnd - 3, 0)) << lane;
    }
    EXPECT_TRUE(h.Finish().empty());
}

TEST(MonahansFx41Mix, OnChipEccOutsideTheFrontArea)
{
    SchemeHarness h(MixCase());
    h.Construct();
    h.Initialize();
    BadBlockMgr& s = *h.Scheme();
    EXPECT_FALSE(s.QueryExpOnChipECCState(0));
    EXPECT_FALSE(s.QueryExpOnChipECCState(kM - 1));
    EXPECT_TRUE(s.QueryExpOnChipECCState(kM));
    EXPECT_TRUE(s.QueryExpOnChipECCState(-1));   // compared unsigned
    schemetest::ExpectClean(h);
}

TEST(MonahansFx41Mix, RequestsOutOfRange)
{
    SchemeHarness h(MixCase());
    h.Construct();
    h.Initialize();
    BadBlockMgr& s = *h.Scheme();
    unsigned long phys[4];
    auto e = HostErrorOf([&] { s.BlockNumTranslate(kPoolFirst, phys); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "BlockNumTranslate() blk over range!");
    EXPECT_EQ(e.file, kUnit);
    BadBlockMgr::DATA_MODE_E mode{};
    unsigned char* data[4] = {};
    ImagePageInfo window{};
    e = HostErrorOf([&] { s.PageDataGet(kEnd, 0, mode, data, window); });
    EXPECT_EQ(e.code, 40);
    e = HostErrorOf([&] { s.PageDataGet(0, 64, mode, data, window); });
    EXPECT_EQ(e.code, 40);
    schemetest::ExpectClean(h);
}

TEST(MonahansFx41Mix, RefusedSettingsAndPages)
{
    struct Row {
        const char* name;
        Geometry geo;
        long m;   // -1: absent
        unsigned long r;
        const char* text;
    };
    const Row rows[] = {
        {"this part", Geometry::ThisPart(64), -1, kR, "Only 2048 page devices supportted by this BBM now"},
        {"small page", Geometry::SmallPage512(256), -1, kR, "Only 2048 page devices supportted by this BBM now"},
        // The table page would sit on the file-system area's block 0.
        {"no front area", Geometry::LargePage2k(kDevBlocks, 20), 0, kR, nullptr},
        // The view's sizes would wrap.
        {"M + R = image", Geometry::LargePage2k(kDevBlocks, 20), 6, kImageBlocks - 6, nullptr},
        {"M + R > image", Geometry::LargePage2k(kDevBlocks, 20), 200, kR, nullptr},
        {"M + R wraps 32 bits", Geometry::LargePage2k(kDevBlocks, 20), 6, 0xFFFFFFFFul, nullptr},
    };
    for (const Row& r : rows) {
        SchemeCase c = MixCase();
        c.geo = r.geo;
        c.settings = {{kReserved, r.r}};
        if (r.m >= 0) c.settings.push_back({kFrontBlocks, static_cast<unsigned long>(r.m)});
        SchemeHarness h(c);
        h.Construct();
        const auto e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << r.name;
        EXPECT_EQ(e.file, kUnit) << r.name;
        const std::string text = r.text ? r.text
                                        : "'MONFX41_MIX: Monahans blocks' = " + std::to_string(r.m) +
                                              " and 'MON: Number of Reserved blocks' = " + std::to_string(r.r) +
                                              " leave no file-system area in the 111 image blocks";
        EXPECT_EQ(e.text, text) << r.name;
        schemetest::ExpectClean(h);
    }
}

TEST(MonahansFx41Mix, ConstructByIdAndTheSchemesBackInThePool)
{
    const int before = LM_Phapi::AlignedBufCount();
    {
        SchemeHarness h(MixCase());
        h.Construct();
        h.Initialize();
        // The composite and the two schemes it built.
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), before + 3);

        BadBlockMgr::BB_SCHEME_PARAMS p{kDevBlocks, kImageBlocks, 64, 20, 2048, 64, &h.Host(), 8, 0, 0, 0, 0, 0};
        const auto e = HostErrorOf([&] { BBMgr_Monahans_FX41_MIX::Construct(&p, 5); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "Unsupported  ID=0x 5");
        EXPECT_EQ(e.file, kUnit);
        EXPECT_TRUE(h.Finish().empty());
        EXPECT_EQ(LM_Phapi::AlignedBufCount(), before);
    }
    const auto& console = ose_sim::ConsoleLines();
    EXPECT_TRUE(std::any_of(console.begin(), console.end(), [](const std::string& l) {
        return l.find("BBMgr_Monahans_FX41_MIX: dtor") != std::string::npos;
    }));
}

}  // namespace
