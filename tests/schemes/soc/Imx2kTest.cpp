// "Skip_iMX51_2Kpage" through the harness: each lane's table pages byte for
// byte on 8- and 16-bit devices, tables independent per lane and rebuilt
// for a new device set, the selection the partition settings (in bytes)
// give, the refused settings and geometries, the table blocks on the two
// top blocks of every device (a lane where one is bad leaves the job),
// read-back only of mapped blocks, and the invariants over random bad
// blocks.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "Imx2kTestUtil.h"
#include "PartitionTestUtil.h"
#include "SkipTestUtil.h"

namespace {

using namespace imx2ktest;
using parttest::Blocks;
using parttest::Join;
using parttest::Unselected;
using schemetest::ExpectClean;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::HostErrorOf;
using skiptest::LogHas;

constexpr std::uint32_t kBlocks = 64;
constexpr std::uint32_t kBadMax = 8;
// Data may reach logical N - B - 3 at most.
constexpr std::uint32_t kLastData = kBlocks - kBadMax - 3;

// 2048 + 64-byte pages, four pages a block: whole jobs stay short.
Geometry Short2k(std::uint32_t blocks = kBlocks, std::uint32_t wordBits = 8)
{
    return wordBits == 16 ? Geometry{blocks, 4, 1024, 32, 16, kBadMax} : Geometry{blocks, 4, 2048, 64, 8, kBadMax};
}

unsigned long BlockBytes(const Geometry& g) { return static_cast<unsigned long>(g.pages_per_blk) * g.page_words * g.WordBytes(); }

SchemeCase Case(std::string name, Geometry g, const std::vector<BytePart>& parts, BadLists bad = {},
                std::uint32_t imageBlocks = 0)
{
    SchemeCase c = schemetest::MakeCase(std::move(name), kId, g, imageBlocks ? imageBlocks : g.dev_blocks, std::move(bad));
    c.settings = PartSettings(parts);
    return c;
}

// One partition over the whole device, data up to the last safe block.
SchemeCase WholeDevice(std::string name, Geometry g, BadLists bad = {}, std::uint32_t imageBlocks = 0)
{
    const std::uint32_t n = g.dev_blocks;
    return Case(std::move(name), g, {InBytes(0, n - 1, n - g.blk_bad_max - 2, BlockBytes(g))}, std::move(bad),
                imageBlocks);
}

void ExpectTables(SchemeHarness& h, int lane, bool bus16 = false)
{
    const SchemeCase& c = h.Case();
    const std::uint32_t n = c.geo.dev_blocks;
    EXPECT_EQ(h.DevicePage(lane, n - 2, 0), TablePage(false, c.bad[lane], n, bus16)) << c.name << " lane " << lane;
    EXPECT_EQ(h.DevicePage(lane, n - 1, 0), TablePage(true, c.bad[lane], n, bus16)) << c.name << " lane " << lane;
}

// ------------------------------------------------------------ table pages

TEST(Imx2kTables, EveryLaneByteForByteOnEightAndSixteenBitDevices)
{
    // Lane 1: blocks 5, 6, 7 (byte 1 = 03); lane 3: exactly B bad blocks.
    const BadLists bad{{{}, {5, 6, 7}, {3, 40}, {12, 13, 14, 15, 50, 51, 52, 53}}};
    for (std::uint32_t bits : {8u, 16u}) {
        SchemeHarness h(WholeDevice("bus" + std::to_string(bits), Short2k(kBlocks, bits), bad));
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty());
        for (int lane = 0; lane < 4; ++lane) ExpectTables(h, lane, bits == 16);
        if (bits == 8) {
            EXPECT_EQ(h.DevicePage(1, kBlocks - 1, 0)[1], 0x03);
            EXPECT_EQ(h.DevicePage(1, kBlocks - 2, 0)[1], 0x03);
            // No bad block: 512 bytes of 0xFF and the fixed parity.
            const Bytes clean = h.DevicePage(0, kBlocks - 1, 0);
            EXPECT_EQ(Bytes(clean.begin(), clean.begin() + 512), Bytes(512, 0xFF));
        }
        skiptest::ExpectSkipLayout(h, kLastData + 1);
        ExpectClean(h);
    }
}

TEST(Imx2kTables, LanesAreIndependentAndANewDeviceSetStartsClean)
{
    SchemeHarness h(WholeDevice("two sets", Short2k()));
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    ImagePageInfo w = h.Host().MakeWindow(0, kBlocks);
    auto tableOf = [&](int lane) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        unsigned char* data[4] = {};
        s.PageDataGet(kBlocks - 1, 0, mode, data, w);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return Bytes(data[lane], data[lane] + 2112);
    };
    // Before any detection every lane holds the table without bad blocks.
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(tableOf(lane), TablePage(true, {}, kBlocks)) << lane;

    s.NewDevicesNotify();
    s.ReportBadBlock(0x1, 9);
    s.ReportBadBlock(0x5, 20);
    EXPECT_FALSE(s.BadBlocksReadNotify());
    EXPECT_EQ(tableOf(0), TablePage(true, {9, 20}, kBlocks));
    EXPECT_EQ(tableOf(1), TablePage(true, {}, kBlocks));
    EXPECT_EQ(tableOf(2), TablePage(true, {20}, kBlocks));

    s.NewDevicesNotify();
    s.ReportBadBlock(0x2, 30);
    EXPECT_FALSE(s.BadBlocksReadNotify());
    EXPECT_EQ(tableOf(0), TablePage(true, {}, kBlocks));
    EXPECT_EQ(tableOf(1), TablePage(true, {30}, kBlocks));
    EXPECT_EQ(tableOf(2), TablePage(true, {}, kBlocks));
    h.Finish();
    EXPECT_TRUE(skiptest::ConsoleHas("BBMgr_Skip_iMX51_2Kpage: dtor"));
}

TEST(Imx2kTables, TableBlocksPastTheImageGetOnlyTheirTablePages)
{
    // An image of 20 blocks: the table blocks have no image bytes.
    const Geometry g = Short2k();
    SchemeHarness h(Case("short image", g, {InBytes(0, 19, 20, BlockBytes(g))}, {{{}, {4}, {}, {}}}, 20));
    h.Run();
    for (int lane = 0; lane < 4; ++lane) {
        ExpectTables(h, lane);
        for (std::uint32_t b : {kBlocks - 2, kBlocks - 1}) {
            const auto& pages = h.Device(lane).blocks.at(b).pages;
            EXPECT_EQ(pages.size(), 1u) << "lane " << lane << " block " << b;
        }
    }
    skiptest::ExpectSkipLayout(h, 20);
    ExpectClean(h);
}

TEST(Imx2kTables, TableBlocksInsideTheImageKeepTheImageOnTheirOtherPages)
{
    SchemeHarness h(WholeDevice("whole image", Short2k(), {{{}, {}, {1, 2}, {}}}));
    h.Run();
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t b : {kBlocks - 2, kBlocks - 1})
            for (std::uint32_t p = 1; p < 4; ++p) EXPECT_EQ(h.DevicePage(lane, b, p), h.ImagePage(b, p)) << lane;
    ExpectClean(h);
}

// ------------------------------------------------------------ table blocks

TEST(Imx2kTableBlocks, SameTopBlocksOnEveryLaneWhateverItsBadBlocks)
{
    // Lane 2 has B bad blocks low down: its skip map runs onto the top.
    SchemeHarness h(WholeDevice("top", Short2k(), {{{}, {}, {1, 2, 3, 4, 5, 6, 7, 8}, {60}}}));
    h.Run();
    for (std::uint32_t b : {kBlocks - 2, kBlocks - 1}) {
        const auto t = h.Translate(b);
        for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(t[lane], b) << "lane " << lane;
    }
    // Never selected, so never given a block of their own.
    for (std::uint32_t k = kBlocks - kBadMax; k < kBlocks - 2; ++k)
        for (unsigned long p : h.Translate(k)) EXPECT_EQ(p, 0xFFFFFFFFul) << k;
    EXPECT_EQ(h.ProgrammedAt(2, kLastData), kLastData + 8);
    for (int lane = 0; lane < 4; ++lane) ExpectTables(h, lane);
    ExpectClean(h);
}

TEST(Imx2kTableBlocks, ALaneWhoseTableBlockIsBadLeavesTheJob)
{
    SchemeHarness h(WholeDevice("bad top", Short2k(), {{{}, {kBlocks - 1}, {10, kBlocks - 2}, {}}}));
    h.Run();
    EXPECT_EQ(h.Host().LanesInJob(), 0x9u);
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Bad block table block 63 is bad on Skt3"));
    EXPECT_TRUE(LogHas(h.Host().JobLog(), "Bad block table block 62 is bad on Skt2"));
    ASSERT_EQ(h.Host().FailReports().size(), 2u);
    for (const auto& f : h.Host().FailReports()) {
        EXPECT_EQ(f.op, 6);
        EXPECT_TRUE(f.mask == 0x2 || f.mask == 0x4);
    }
    ExpectTables(h, 0);
    ExpectTables(h, 3);
    ExpectClean(h);
}

// ------------------------------------------------------------ selection

struct SelectCase {
    const char* name;
    std::vector<BytePart> parts;
    std::vector<std::uint32_t> hostOut;    // blocks the host had switched out
    std::vector<std::uint32_t> unselected; // what map 1 ends with
};
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

constexpr unsigned long C = 4 * 2048;   // main bytes a block of Short2k

class Imx2kSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(Imx2kSelection, MapOneEndsAsTheSettingsSay)
{
    const SelectCase& t = GetParam();
    SchemeHarness h(Case(t.name, Short2k(), t.parts));
    for (std::uint32_t b : t.hostOut) h.Host().SelectBlock(1, b, false);
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), kBlocks), t.unselected);
    EXPECT_EQ(h.Host().Commits(), 1u);
    h.Finish();
}

INSTANTIATE_TEST_SUITE_P(
    Imx2k, Imx2kSelection,
    ::testing::Values(
        // Partitions ending below N - 3: the tail from end + 1 out, the
        // table blocks in; the host's choice kept before and between them.
        SelectCase{"two_partitions", {InBytes(2, 5, 3, C), InBytes(10, 20, 6, C)}, {1, 8, 12},
                   Join({{1, 5, 8}, Blocks(16, 61)})},
        // Start inside a block counts from that block, Length rounds up,
        // End + 1 rounds down.
        SelectCase{"byte_bounds", {{2 * C + 5, 7 * C + C / 2, 2 * C + 1}}, {}, Blocks(5, 61)},
        // End of all ones: nothing of the partition switched out.
        SelectCase{"end_all_ones", {{0, 0xFFFFFFFFul, 4 * C}}, {}, Blocks(4, 61)},
        // A partition up to the device's top: its reserve out, the table
        // blocks back in.
        SelectCase{"to_the_top", {InBytes(0, kBlocks - 1, kLastData + 1, C)}, {}, Blocks(kLastData + 1, 61)},
        // Listed out of order: the tail starts past the highest partition,
        // so the first one's data stay in.
        SelectCase{"out_of_order", {InBytes(30, 40, 5, C), InBytes(2, 5, 3, C)}, {}, Join({{5}, Blocks(35, 61)})},
        // Blocks that may land on a table block are switched out even when
        // the host had them in and no partition names them.
        SelectCase{"zero_length_past_the_top", {InBytes(2, 5, 3, C), {70 * C, 0xFFFFFFFFul, 0}}, {},
                   Join({{5}, Blocks(kLastData + 1, 61)})}),
    [](const ::testing::TestParamInfo<SelectCase>& i) { return std::string(i.param.name); });

TEST(Imx2kSelectionExample, TwoBlocksOfLargeBlocksSwitchedInNoneOut)
{
    // 64 pages of 2048 bytes (C = 131072): Start 0, End 0x3FFFF, Length
    // 0x30000 give start 0, end 1 and 2 data blocks.
    SchemeHarness h(Case("example", Geometry::LargePage2k(kBlocks, kBadMax), {{0, 0x3FFFF, 0x30000}}));
    h.Construct();
    h.Initialize();
    const auto& changes = h.Host().SelectionChanges();
    EXPECT_TRUE(skiptest::ChangeMade(changes, "map 1 block 0 in"));
    EXPECT_TRUE(skiptest::ChangeMade(changes, "map 1 block 1 in"));
    EXPECT_FALSE(skiptest::ChangeMade(changes, "map 1 block 0 out"));
    EXPECT_FALSE(skiptest::ChangeMade(changes, "map 1 block 1 out"));
    EXPECT_EQ(Unselected(h.Host(), kBlocks), Blocks(2, 61));
    h.Finish();
}

// ------------------------------------------------------------ refusals

struct RefusedCase {
    const char* name;
    Geometry geo;
    Settings settings;
    int code;
    const char* text;   // null: no text
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Imx2kRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Imx2kRefused, InitializeRaisesBeforeAnySelectionChange)
{
    const RefusedCase& t = GetParam();
    SchemeCase c = schemetest::MakeCase(t.name, kId, t.geo, t.geo.dev_blocks);
    c.settings = t.settings;
    SchemeHarness h(c);
    h.Construct();
    const auto e = HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, t.code);
    EXPECT_EQ(e.hasText, t.text != nullptr);
    if (t.text) {
        EXPECT_EQ(e.text, t.text);
    }
    EXPECT_TRUE(h.Host().SelectionChanges().empty());
    h.Finish();
}

const Settings kOne = PartSettings({InBytes(0, 9, 4, C)});

Settings Without(Settings s, const std::string& name)
{
    std::erase_if(s, [&](const auto& e) { return e.first == name; });
    return s;
}

Settings With(Settings s, const std::string& name, unsigned long value)
{
    for (auto& e : s)
        if (e.first == name) e.second = value;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Imx2k, Imx2kRefused,
    ::testing::Values(
        RefusedCase{"count_missing", Short2k(), Without(kOne, "SMP Partition Number"), 553,
                    "Missing parameter: SMP Partition Number"},
        RefusedCase{"count_zero", Short2k(), With(kOne, "SMP Partition Number", 0), 553,
                    "Unexpected setting for SMP Partition Number"},
        RefusedCase{"count_seventeen", Short2k(), With(kOne, "SMP Partition Number", 17), 553,
                    "Unexpected setting for SMP Partition Number"},
        RefusedCase{"second_missing", Short2k(), With(kOne, "SMP Partition Number", 2), 553,
                    "Missing parameter: SMP Partition 2 Start"},
        RefusedCase{"end_past_device", Short2k(), PartSettings({InBytes(0, kBlocks, 4, C)}), 553,
                    "Partition End Address exceeds device size."},
        RefusedCase{"data_onto_table_blocks", Short2k(), PartSettings({InBytes(0, 63, kLastData + 2, C)}), 553,
                    "SMP Partition 1 data reach the bad block table blocks."},
        RefusedCase{"second_data_onto_table_blocks", Short2k(),
                    PartSettings({InBytes(0, 9, 4, C), {50 * C, 0xFFFFFFFFul, 5 * C}}), 553,
                    "SMP Partition 2 data reach the bad block table blocks."},
        RefusedCase{"more_than_2048_blocks", Short2k(2056), PartSettings({InBytes(0, 9, 4, C)}), 553,
                    "The bad block table covers devices of 2 to 2048 blocks."},
        RefusedCase{"this_part", Geometry{64, 4, 4096, 224, 8, kBadMax}, PartSettings({InBytes(0, 9, 4, 2 * C)}), 40,
                    nullptr},
        RefusedCase{"spare_128", Geometry{64, 4, 2048, 128, 8, kBadMax}, kOne, 40, nullptr},
        RefusedCase{"small_page", Geometry{64, 4, 512, 16, 8, kBadMax}, PartSettings({InBytes(0, 9, 4, C / 4)}), 40,
                    nullptr}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST(Imx2kSettings, MarkOffsetComesFromItsSetting)
{
    for (unsigned long offset : {0ul, 5ul}) {
        SchemeCase c = WholeDevice("offset", Short2k());
        if (offset) c.settings.push_back({"Bad Block Marker Offset", offset});
        SchemeHarness h(c);
        EXPECT_EQ(h.Construct().GetBadBlockMarkOffset(), offset);
        h.Finish();
    }
}

// ------------------------------------------------------------ read-back

TEST(Imx2kRead, OnlyMappedBlocksOfTheImageAreRead)
{
    SchemeHarness h(WholeDevice("read", Short2k(), {{{}, {3}, {}, {7, 9}}}));
    h.Run();
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, kLastData + 1));
    ImagePageInfo w = h.Host().MakeWindow(0, kBlocks);
    unsigned char* dest = nullptr;
    for (std::uint32_t k = kBlocks - kBadMax; k < kBlocks - 2; ++k) {
        EXPECT_EQ(h.Scheme()->PageDataGetRead(k, 0, dest, w), nullptr) << k;
        EXPECT_EQ(dest, nullptr) << k;
    }
    EXPECT_NE(h.Scheme()->PageDataGetRead(0, 0, dest, w), nullptr);
    ExpectClean(h);
}

// ------------------------------------------------------------ invariants

TEST(Imx2kInvariants, RandomBadBlocksOn2k)
{
    std::mt19937 rng(0xC5);
    const Geometry g = Short2k();
    for (int round = 0; round < 8; ++round) {
        BadLists bad;
        for (int lane = 0; lane < 4; ++lane) {
            // Lane 0 of every round has exactly B bad blocks.
            const std::uint32_t count = lane == 0 ? kBadMax : static_cast<std::uint32_t>(rng() % (kBadMax + 1));
            bad[lane] = schemetest::RandomBlocks(rng, 1, kBlocks, count);
        }
        const std::uint32_t split = 4 + static_cast<std::uint32_t>(rng() % 20);
        SchemeHarness h(Case("round " + std::to_string(round), g,
                             {InBytes(0, split - 1, split - 1, C), InBytes(split, kBlocks - 1, kLastData + 1 - split, C)},
                             bad));
        h.Run();
        for (int lane = 0; lane < 4; ++lane)
            if ((h.Host().LanesInJob() >> lane) & 1) ExpectTables(h, lane);
        ExpectClean(h);
    }
}

}  // namespace
