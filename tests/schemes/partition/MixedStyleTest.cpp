// "Mixed style Multiple Partition" (0x9C and 0xCB) through the scheme
// harness: the four partition styles, the map pages with their RS(520, 512)
// check bytes against the shared Reed-Solomon reference, the read-back of the
// map, the limits and the faults the layout must not have.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "BBMgr_CorvithSkipType.h"
#include "BBMgr_MixedStyleMPF.h"
#include "PartitionTestUtil.h"
#include "RsReference.h"

namespace {

using namespace parttest;

constexpr unsigned long kMixed = 0x9C;
constexpr unsigned long kCorvith = 0xCB;

Geometry Tiny(std::uint32_t blocks = 2048, std::uint32_t badMax = 40) { return Geometry{blocks, 2, 16, 2, 8, badMax}; }

struct MixedPart {
    unsigned long start;
    unsigned long end;
    unsigned long length;
    std::int64_t attribute = -1;   // -1: no Attribute setting
};

Settings MixedSettings(const std::vector<MixedPart>& parts)
{
    Settings s;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        s.push_back({Name("QMP Partition", n, "Start"), parts[n].start});
        s.push_back({Name("QMP Partition", n, "End"), parts[n].end});
        s.push_back({Name("QMP Partition", n, "Length"), parts[n].length});
        if (parts[n].attribute >= 0)
            s.push_back({Name("QMP Partition", n, "Attribute"), static_cast<unsigned long>(parts[n].attribute)});
    }
    return s;
}

BBMgr_MixedStyleMPF& Mixed(SchemeHarness& h) { return static_cast<BBMgr_MixedStyleMPF&>(*h.Scheme()); }

// ---- RS(520, 512) over GF(2^10), x^10 + x^3 + 1: the shared reference ----

// The ten check bytes of 512 data bytes: the remainder of data(x) x^8 by
// (x + a)(x + a^2) ... (x + a^8), r0 ... r7 packed least significant bit first.
std::array<std::uint8_t, 10> RsReference(const std::uint8_t* data)
{
    namespace rsref = codetest::rsref;
    static const rsref::Poly g = rsref::ProductOfRoots(rsref::kF10, 8);
    const rsref::Poly rem = rsref::Remainder(rsref::kF10, std::vector<std::uint32_t>(data, data + 512), g);
    std::array<std::uint8_t, 10> out{};
    for (int r = 0; r < 8; ++r)
        for (int bit = 0; bit < 10; ++bit)
            if ((rem[r] >> bit) & 1) out[(10 * r + bit) / 8] |= static_cast<std::uint8_t>(1u << ((10 * r + bit) % 8));
    return out;
}

// Table page 0 of a device of `blocks` blocks on this part: the image page
// with the cells, patterns and check bytes laid over it.
std::vector<std::uint8_t> MapPage(std::vector<std::uint8_t> page, std::uint32_t blocks,
                                  const std::vector<std::uint32_t>& bad, bool mainCopy)
{
    for (std::size_t s = 0; s < 8; ++s) {
        std::uint8_t* sector = page.data() + 528 * s;
        std::fill(sector, sector + 512, 0xFF);
        for (std::uint32_t b : bad)
            if (b / 2048 == s && b < blocks) sector[(b % 2048) / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
        if (s == 0) std::copy_n(mainCopy ? "Bbt0" : "1tbB", 4, sector + 514);
        if (s == 1) sector[512] = 0x01;
        const auto check = RsReference(sector);
        std::copy(check.begin(), check.end(), sector + 518);
    }
    return page;
}

TEST(MixedStyle, CheckBytesOfAnErasedSectorMatchTheReference)
{
    // The reference itself: a single data symbol 1 at x^8 leaves g(x) - x^8.
    std::array<std::uint8_t, 512> one{};
    one[511] = 1;
    const auto r = RsReference(one.data());
    EXPECT_NE(r, (std::array<std::uint8_t, 10>{}));
    std::array<std::uint8_t, 512> ff;
    ff.fill(0xFF);
    // An empty bad-block list writes sectors of 0xFF with these check bytes.
    SchemeHarness h(PartCase("mixed-empty-map", kMixed, Geometry::ThisPart(64, 4), 12,
                             MixedSettings({{0, 9, 8}, {10, 11, 1, 0xFFFF0003}})));
    h.Run();
    const auto page = h.DevicePage(0, 10, 0);
    const auto want = RsReference(ff.data());
    for (std::size_t s = 0; s < 8; ++s) {
        EXPECT_TRUE(std::all_of(page.begin() + 528 * s, page.begin() + 528 * s + 512, [](auto b) { return b == 0xFF; }));
        EXPECT_TRUE(std::equal(want.begin(), want.end(), page.begin() + 528 * s + 518)) << "sector " << s;
    }
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, AttributeAndStyleSettings)
{
    Settings s = MixedSettings({{0, 99, 90, 0x00050082}, {100, 199, 50}});
    s.push_back({"QMP Partition 2 Style", 2});
    SchemeHarness h(PartCase("mixed-attribute", kMixed, Tiny(), 200, s));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Mixed(h).Style(0), 2u);
    EXPECT_TRUE(Mixed(h).NoPadding(0));
    EXPECT_EQ(Mixed(h).MaxBB(0), 5u);
    // A Style setting other than 0xFFFFFFFF is replaced: no Attribute, style 1.
    EXPECT_EQ(Mixed(h).Style(1), 1u);
    EXPECT_EQ(Mixed(h).MaxBB(1), 50u);
    // After the no-padding partition its 10 - 90 = 10 unused blocks leave the image.
    EXPECT_EQ(Mixed(h).DataStart(1), 90u);
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, Style2SkipsDownFromTheEnd)
{
    SchemeHarness h(PartCase("mixed-style2", kMixed, Tiny(), 200, MixedSettings({{100, 199, 50, 0xFFFF0002}}),
                             {{{199}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 200), Blocks(0, 149));
    EXPECT_EQ(Mixed(h).MapBlock(), 199u);
    EXPECT_FALSE(h.Detect());
    h.Host().SetCurrentOp(HOST_OP_VERIFY_JOB);
    EXPECT_EQ(h.Translate(199)[0], 198u);
    EXPECT_EQ(h.Translate(150)[0], 149u);
    EXPECT_EQ(h.Translate(150)[1], 150u);
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, BlockZeroAndTheMapBlockTradePlacesWhileProgramming)
{
    SchemeHarness h(PartCase("mixed-swap", kMixed, Tiny(), 400,
                             MixedSettings({{0, 99, 90}, {300, 300, 1, 0xFFFF0003}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Mixed(h).MapBlock(), 300u);
    EXPECT_TRUE(h.Host().IsSelected(1, 300));
    EXPECT_FALSE(h.Host().IsSelected(1, 299));
    EXPECT_FALSE(h.Detect());
    for (std::uint32_t op : {HOST_OP_PROGRAM, HOST_OP_PROGRAM_JOB}) {
        h.Host().SetCurrentOp(op);
        EXPECT_EQ(h.Translate(0)[0], 300u) << op;
        EXPECT_EQ(h.Translate(300)[0], 0u) << op;
    }
    h.Host().SetCurrentOp(HOST_OP_VERIFY_JOB);
    EXPECT_EQ(h.Translate(0)[0], 0u);
    EXPECT_EQ(h.Translate(300)[0], 300u);
    schemetest::ExpectClean(h);
}

// Block 10 is the map partition (style 3): each lane's page 0 there is its
// map over the image's page, whatever order the blocks were programmed in.
TEST(MixedStyle, MapPagesByteForByte)
{
    const BadLists bad = {{{}, {5, 12}, {}, {3}}};
    SchemeHarness h(PartCase("mixed-map-pages", kMixed, Geometry::ThisPart(64, 4), 14,
                             MixedSettings({{0, 9, 8}, {10, 13, 1, 0xFFFF0003}}), bad));
    h.Run();
    EXPECT_EQ(h.Verify(), 0u);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.DevicePage(lane, 10, 0), MapPage(h.ImagePage(10, 0), 64, bad[lane], false)) << "lane " << lane;
        // Only the first page of each copy is a map page.
        EXPECT_EQ(h.DevicePage(lane, 10, 1), h.ImagePage(10, 1)) << "lane " << lane;
        // Block 0 holds its own image after the swap.
        EXPECT_EQ(h.DevicePage(lane, 0, 0), h.ImagePage(0, 0)) << "lane " << lane;
    }
    schemetest::ExpectClean(h);
}

struct ReadBackCase {
    const char* name;
    int corrupt;   // 0 none, 1 the pattern, 2 a check byte
    bool found;    // block 7 read back bad on lane 0
};

class MixedReadBack : public ::testing::TestWithParam<ReadBackCase> {};

// A map page put on lane 0's device saying block 7 is bad: read back at
// detection unless its pattern or parity is wrong (then the factory scan,
// which knows nothing of block 7, decides).
TEST_P(MixedReadBack, MapCopiesAreReadBackAtDetection)
{
    const ReadBackCase& rc = GetParam();
    SchemeCase c = PartCase(rc.name, kMixed, Geometry::ThisPart(64, 4), 14,
                            MixedSettings({{0, 9, 8}, {10, 13, 1, 0xFFFF0003}}));
    c.settings.push_back({"bad block detection", 2});
    c.lanes = 0x1;
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    ASSERT_EQ(h.MarkStyle(), BadBlockMgr::BBMARK_TABLE);
    std::vector<std::uint8_t> page = MapPage(std::vector<std::uint8_t>(4320, 0xFF), 64, {7}, true);
    if (rc.corrupt == 1) page[514] = 'X';
    if (rc.corrupt == 2) page[520] ^= 0x04;
    h.SetDevicePage(0, 10, 0, page);
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ((h.PowerUpTable()[7] & 1) != 0, rc.found);
    if (rc.found) {
        h.Host().SetCurrentOp(HOST_OP_VERIFY_JOB);
        EXPECT_EQ(h.Translate(7)[0], 8u);
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, MixedReadBack,
                         ::testing::Values(ReadBackCase{"good_copy", 0, true}, ReadBackCase{"wrong_pattern", 1, false},
                                           ReadBackCase{"wrong_parity", 2, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(MixedStyle, SecondDetectionReadsTheProgrammedMapBack)
{
    SchemeCase c = PartCase("mixed-second-power-up", kMixed, Geometry::ThisPart(64, 4), 14,
                            MixedSettings({{0, 9, 8}, {10, 13, 1, 0xFFFF0003}}), {{{4}, {6}, {}, {2, 9}}});
    c.settings.push_back({"bad block detection", 2});
    SchemeHarness h(c);
    h.Run();
    // The programmed copies now hold every lane's bad blocks; read back,
    // they give the table the factory scan gave.
    const auto first = h.PowerUpTable();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.PowerUpTable(), first);
    EXPECT_EQ(h.PowerUpTable()[9], 0x8);
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, PartitionOverItsLimitFailsTheLaneWithOperation7)
{
    SchemeHarness h(PartCase("mixed-maxbb", kMixed, Tiny(64, 4), 20, MixedSettings({{1, 9, 6, 0x00010001}}),
                             {{{}, {}, {3, 5}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x4, "There are too many bad blocks(2) in partition#0 on DUT2, only #1 BB allowed\n");
    EXPECT_EQ(h.Host().FailReports()[0].op, 7);
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, DisturbBlankCheckIsDecidedPerScheme)
{
    {
        SchemeHarness h(PartCase("mixed-disturb-style0", kMixed, Tiny(64, 4), 20, MixedSettings({{1, 9, 6, 0xFFFF0000}})));
        h.Construct();
        h.Initialize();
        EXPECT_TRUE(h.Scheme()->BBMDisturbBlankCheck());
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(PartCase("mixed-disturb-style1", kMixed, Tiny(64, 4), 20, MixedSettings({{1, 9, 6}})));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Scheme()->BBMDisturbBlankCheck());
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, ImageBlocksAfterANoPaddingPartitionAreFound)
{
    // Partition 1 uses 6 of its 10 blocks: image blocks 6 .. 15 are
    // partition 2's, on device blocks 10 .. 19.
    SchemeHarness h(PartCase("mixed-no-padding", kMixed, Geometry::ThisPart(24, 4), 16,
                             MixedSettings({{0, 9, 6, 0xFFFF0081}, {10, 19, 10}}), {{{}, {12}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.Verify(), 0u);
    h.Host().SetCurrentOp(HOST_OP_VERIFY_JOB);
    EXPECT_EQ(h.Translate(6)[0], 10u);
    EXPECT_EQ(h.Translate(15)[0], 19u);
    EXPECT_EQ(h.Translate(8)[1], 13u);
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_NE(h.ProgrammedAt(0, k), -1) << k;
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, BlocksInNoPartitionHaveNoBlockAndNoReadDestination)
{
    SchemeHarness h(PartCase("mixed-outside", kMixed, Geometry::ThisPart(24, 4), 16, MixedSettings({{2, 9, 6}})));
    h.Run();
    h.Host().SetCurrentOp(HOST_OP_VERIFY_JOB);
    EXPECT_EQ(h.Translate(0), (std::array<unsigned long, 4>{kUnused, kUnused, kUnused, kUnused}));
    EXPECT_EQ(h.Translate(12), (std::array<unsigned long, 4>{kUnused, kUnused, kUnused, kUnused}));
    ImagePageInfo w = h.Host().MakeWindow(0, 16);
    unsigned char* dest = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(h.Scheme()->PageDataGetRead(0, 0, dest, w), nullptr);
    EXPECT_EQ(dest, nullptr);
    schemetest::ExpectClean(h);
}

TEST(MixedStyle, PartitionEndPastTheDeviceIsRefused)
{
    const InitErrorCase cases[] = {
        {"end-at-device-blocks", kMixed, MixedSettings({{0, 2048, 8}}), "Partition End Address exceeds device size."},
        {"end-past-device", kMixed, MixedSettings({{0, 3000, 8}}), "Partition End Address exceeds device size."},
    };
    for (const auto& ec : cases) ExpectInitError(ec, "bbm\\BBMgr_MixedStyleMPF");
}

// ---- 0xCB ----

TEST(Corvith, FileSystemLimitFollowsTheSpareBlocks)
{
    const std::pair<unsigned long, std::uint32_t> cases[] = {{2020, 40}, {2030, 10}};
    for (auto [length, limit] : cases) {
        SchemeHarness h(PartCase("corvith-" + std::to_string(length), kCorvith, Tiny(), 2048,
                                 {{"Corvith FileSystem Partition Length", length}}));
        h.Construct();
        h.Initialize();
        EXPECT_EQ(static_cast<BBMgr_CorvithSkipType&>(*h.Scheme()).Limit(1), limit) << length;
        EXPECT_EQ(Unselected(h.Host(), 2048), Blocks(static_cast<std::uint32_t>(length) + 4, 2047)) << length;
        EXPECT_EQ(h.Host().Commits(), 1u);
        schemetest::ExpectClean(h);
    }
}

TEST(Corvith, LengthMissingOrPastTheDeviceIsRefused)
{
    const InitErrorCase cases[] = {
        {"length-missing", kCorvith, {}, "Missing parameter: Corvith FileSystem Partition Length"},
        {"length-past-device", kCorvith, {{"Corvith FileSystem Partition Length", 2041}},
         "Unexpected setting for Corvith FileSystem Partition Length"},
    };
    for (const auto& ec : cases) ExpectInitError(ec);
}

TEST(Corvith, BootAndFileSystemSkipInTheirOwnAreas)
{
    const BadLists bad = {{{2, 9}, {}, {5, 6, 7}, {}}};
    SchemeHarness h(PartCase("corvith-job", kCorvith, Geometry::ThisPart(64, 4), 40,
                             {{"Corvith FileSystem Partition Length", 30}}, bad));
    h.Run();
    EXPECT_EQ(h.Verify(), 0u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 34; ++k) {
            const std::uint32_t want =
                k < 4 ? skiptest::NthGoodFrom(bad[lane], 0, k) : skiptest::NthGoodFrom(bad[lane], 8, k - 4);
            EXPECT_EQ(h.ProgrammedAt(lane, k), want) << "lane " << lane << " logical " << k;
        }
    for (std::uint32_t k = 34; k < 40; ++k) EXPECT_EQ(h.ProgrammedAt(0, k), -1) << k;
    schemetest::ExpectClean(h);
}

TEST(Corvith, DataPastTheDeviceFailsTheLane)
{
    // 20 spare file-system blocks keep the limit at the maximum (30), but
    // 25 bad blocks leave 31 good blocks for 36 data blocks.
    BadLists bad;
    for (std::uint32_t b = 10; b < 60; b += 2) bad[0].push_back(b);
    for (unsigned lanes : {0xFu, 0x1u}) {
        SchemeHarness h(PartCase("corvith-past-end", kCorvith, Geometry{64, 2, 16, 2, 8, 30}, 64,
                                 {{"Corvith FileSystem Partition Length", 36}}, bad, lanes));
        h.Construct();
        h.Initialize();
        // The last lane failing ends the job.
        EXPECT_EQ(h.Detect(), lanes == 0x1);
        skiptest::ExpectOnlyLaneFailed(h, 0x1, "Not enough blocks in partition 1 on skt 4 \n");
        for (std::uint32_t k = 0; k < 64; ++k) EXPECT_TRUE(h.Translate(k)[0] < 64 || h.Translate(k)[0] == kUnused) << k;
        schemetest::ExpectClean(h);
    }
}

}  // namespace
