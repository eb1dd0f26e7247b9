// "BBM_ReadBack": the operator notice, the read window from its settings,
// the special bad-block mark, what each block and page gets, and jobs
// through the harness.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "../skipfamily/SkipFamilyTestUtil.h"
#include "TestSupport.h"

namespace {

using namespace skipfamily;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

constexpr unsigned long kReadBack = 0x8C;
const char* const kReadBad = "BBM RB: Read Bad Blocks";
const char* const kMove = "BBM RB: Move Read Blocks";
const char* const kFrom = "BBM RB: Read Chip Blocks From";
const char* const kTotal = "BBM RB: Total Read Blocks";
const char* const kStyle = "BBM RB: BB Mark Style";
const char* const kLocation = "BBM RB: BB Mark Location";

// Initialisation on large devices without an image: the scheme straight
// from the registry on the frame's host.
class ReadBackInit : public testsupport::FrameTest {
protected:
    // Puts the scheme number and the settings on the host before Construct. The settings stay on
    // the host after the call, and the result is kept in scheme for TearDown, so a test that calls
    // Make twice has to delete the first scheme itself.
    BadBlockMgr& Make(std::uint32_t dev, std::uint32_t img, std::uint32_t spare, const Settings& settings)
    {
        host.SetSetting("Bad block handling type", kReadBack);
        for (const auto& [name, value] : settings) host.SetSetting(name, value);
        params = {dev, img, 64, 40, 2048, spare, &host, 8, 0, 0, 0, 0, 0};
        scheme = BadBlockMgr::Construct(&params, nullptr);
        EXPECT_NE(scheme, nullptr);
        return *scheme;
    }
    void TearDown() override
    {
        // The scheme was built on the frame's host, so it goes before the base class tears the
        // frame down. The pointer is null when a test has already deleted its scheme or never made
        // one.
        if (scheme) scheme->DeleteObj();
        scheme = nullptr;
        FrameTest::TearDown();
    }
    bool Logged(const std::string& line) { return skiptest::LogHas(host.JobLog(), line); }

    // A member rather than a local of Make, so the block whose address goes to Construct lives as
    // long as the scheme does.
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    BadBlockMgr* scheme = nullptr;
};

TEST_F(ReadBackInit, NoticeAndDefaultWindow)
{
    BadBlockMgr& s = Make(2048, 2048, 64, {});
    s.Initialize();
    const std::string bang(58, '!');
    const std::vector<std::string> want = {
        "Bad blocking scheme = BBM_ReadBack",
        "BBMgr_ReadBack::Initialize()\n",
        "\n" + bang + "\n",
        "This BBM can only be used for 'Load Master' or 'Read Job'\n",
        "If you machine get dead while read or verify, Please ask Korvalde Algo Engineer\n",
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
        "\nAnd, it's prefered to close the 'partial download' feature\n",
        bang + "\n\n",
        "\nAccording the default settings and/or the special feature settings, \n",
        "This BBM will work as below information: \n",
        "Only blocks #0th ~ #2047th of the chip will be read and other location of the image file is meaningless\n",
        "#0th ~ #2047th blocks of the chip will located at the same location of the image file.\n",
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n",
    };
    // The whole log is compared, so the order, the exact spelling and the absence of further lines
    // all count.
    EXPECT_EQ(host.JobLog(), want);
    EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
    EXPECT_EQ(s.NumBlocksReadGet(), 2048u);
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
}

// One set of window settings with its expected result. The block count and the window are
// separate: unmoved, from 100 with a total of 50 names chip blocks 100 to 149 while the count
// stays at the image's 2048; moved, the count is 50.
struct WindowRow {
    const char* name;
    std::uint32_t dev, img;
    Settings settings;
    std::uint32_t blocks;        // NumBlocksProgGet
    std::uint32_t first, last;   // chip blocks named in the summary
    bool moved;
};

// Test output names the case, not its bytes.
void PrintTo(const WindowRow& c, std::ostream* os) { *os << c.name; }

class ReadBackWindow : public ReadBackInit, public ::testing::WithParamInterface<WindowRow> {};

TEST_P(ReadBackWindow, SettingsGiveTheWindow)
{
    const WindowRow& r = GetParam();
    BadBlockMgr& s = Make(r.dev, r.img, 64, r.settings);
    s.Initialize();
    EXPECT_EQ(s.NumBlocksProgGet(), r.blocks);
    EXPECT_EQ(s.NumBlocksReadGet(), r.blocks);
    const std::string first = std::to_string(r.first);
    const std::string last = std::to_string(r.last);
    EXPECT_TRUE(Logged("Only blocks #" + first + "th ~ #" + last +
                       "th of the chip will be read and other location of the image file is meaningless\n"));
    // A moved window puts its first chip block at image block 0, so the image range ends at last -
    // first: chip blocks 100 to 149 fill image blocks 0 to 49.
    if (r.moved)
        EXPECT_TRUE(Logged("#" + first + "th ~ #" + last + "th blocks of the chip will located from 0th ~ #" +
                           std::to_string(r.last - r.first) + "th blocks of the image file.\n"));
    else
        EXPECT_TRUE(Logged("#" + first + "th ~ #" + last +
                           "th blocks of the chip will located at the same location of the image file.\n"));
    // Image block 0 translates to the window's first chip block when moved. Unmoved, it stays 0
    // even if the window starts later, because translation does not apply the window; the page
    // data calls do that by giving no data.
    unsigned long phys[4] = {};
    s.BlockNumTranslate(0, phys);
    for (unsigned long p : phys) EXPECT_EQ(p, r.moved ? r.first : 0u);
}

// A start at or past the device's end falls back to 0, and a total that runs past the device is
// cut at its last block. When moved, a total of 0 means the rest of the chip, 2048 - 100 = 1948,
// and the image size is a further limit: an image of 1000 gives chip blocks 100 to 1099. The huge
// total checks that start plus total does not wrap.
INSTANTIATE_TEST_SUITE_P(
    Windows, ReadBackWindow,
    ::testing::Values(
        WindowRow{"defaults", 2048, 2048, {}, 2048, 0, 2047, false},
        WindowRow{"moved_from_100_total_50", 2048, 2048, {{kMove, 1}, {kFrom, 100}, {kTotal, 50}}, 50, 100, 149, true},
        WindowRow{"from_100_total_absent", 2048, 2048, {{kFrom, 100}}, 2048, 100, 2147, false},
        WindowRow{"from_past_device", 2048, 2048, {{kFrom, 3000}}, 2048, 0, 2047, false},
        WindowRow{"moved_total_0", 2048, 2048, {{kMove, 1}, {kFrom, 100}, {kTotal, 0}}, 1948, 100, 2047, true},
        WindowRow{
            "moved_total_0_small_image", 2048, 1000, {{kMove, 1}, {kFrom, 100}, {kTotal, 0}}, 1000, 100, 1099, true},
        WindowRow{"moved_total_over_image", 2048, 500, {{kMove, 1}, {kFrom, 10}, {kTotal, 600}}, 500, 10, 509, true},
        WindowRow{"moved_from_past_device", 2048, 2048, {{kMove, 1}, {kFrom, 2048}, {kTotal, 8}}, 8, 0, 7, true},
        WindowRow{"total_50", 2048, 2048, {{kFrom, 100}, {kTotal, 50}}, 2048, 100, 149, false},
        WindowRow{"total_past_device", 2048, 2048, {{kFrom, 100}, {kTotal, 2000}}, 2048, 100, 2047, false},
        WindowRow{"total_huge", 2048, 2048, {{kFrom, 100}, {kTotal, 0xFFFFFFFFul}}, 2048, 100, 2047, false},
        WindowRow{"move_off_explicit", 2048, 2048, {{kMove, 0}, {kFrom, 5}, {kTotal, 10}}, 2048, 5, 14, false},
        // A moved window without a total stops at the last chip block
        // rather than sending the engine past the device.
        WindowRow{"moved_total_absent", 2048, 2048, {{kMove, 1}, {kFrom, 100}}, 1948, 100, 2047, true},
        WindowRow{"moved_total_absent_small_image", 2048, 1000, {{kMove, 1}, {kFrom, 100}}, 1000, 100, 1099, true}),
    [](const ::testing::TestParamInfo<WindowRow>& i) { return std::string(i.param.name); });

TEST_F(ReadBackInit, ReadingBadBlocksIsAnnounced)
{
    Make(64, 64, 64, {{kReadBad, 1}}).Initialize();
    EXPECT_TRUE(Logged("As enabled to read the bad block, Please pay attention to the below settings:\n"));
    EXPECT_TRUE(Logged("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n"));
    EXPECT_TRUE(Logged("___2nd, Verify may have errors because of the error-bits;\n\n"));
}

TEST_F(ReadBackInit, SpecialMarkAtItsLocation)
{
    // The array has one entry for each of the 64 spare positions and one more for the end code 15.
    // Entries before the location are 0, the location holds the style, and the rest stay 15.
    BadBlockMgr& s = Make(64, 64, 64, {{kStyle, 3}, {kLocation, 5}});
    s.Initialize();
    ASSERT_TRUE(s.HasSpecialBBmark());
    std::vector<unsigned short> want(65, 15);
    for (int i = 0; i < 5; ++i) want[i] = 0;
    want[5] = 3;
    const unsigned short* a = s.GetSpecialBBmark();
    EXPECT_EQ(std::vector<unsigned short>(a, a + 65), want);
    EXPECT_TRUE(Logged("BB mark located at #5th of spare area, style is 0x3\n"));
    // The one buffer still held is the mark array, which the scheme keeps while it lives.
    EXPECT_EQ(host.AllocationsOutstanding(), 1u);
}

TEST_F(ReadBackInit, LastSpareWordIsAValidLocation)
{
    // Location 15 is the last of 16 spare positions. The end code then sits at index 16, so the
    // array needs 17 entries.
    BadBlockMgr& s = Make(64, 64, 16, {{kStyle, 6}, {kLocation, 15}});
    s.Initialize();
    const unsigned short* a = s.GetSpecialBBmark();
    EXPECT_EQ(a[14], 0);
    EXPECT_EQ(a[15], 6);
    EXPECT_EQ(a[16], 15);
    EXPECT_TRUE(Logged("BB mark located at #15th of spare area, style is 0x6\n"));
}

TEST_F(ReadBackInit, StyleZeroKeepsTheDefaultMark)
{
    // Location 70 is outside the 64 spare positions, yet no error is raised: with style 0 the
    // location does not matter.
    BadBlockMgr& s = Make(64, 64, 64, {{kStyle, 0}, {kLocation, 70}});
    s.Initialize();
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
}

TEST_F(ReadBackInit, MarkSettingErrors)
{
    struct Row {
        Settings settings;
        const char* text;
        bool noMemory;
    };
    // Locations run from 0 to 63 here, so 64 is the first one refused. Style 0x10003 has 3, a
    // valid style, in its low 16 bits, so the check has to see the full value before it is
    // narrowed to an array entry.
    const Row rows[] = {
        {{{kStyle, 3}}, "'BBM RB: BB Mark Location' missed", false},
        {{{kStyle, 3}, {kLocation, 64}}, "'BBM RB: BB Mark Location' has bad value", false},
        {{{kStyle, 3}, {kLocation, 0xFFFFFFFFul}}, "'BBM RB: BB Mark Location' has bad value", false},
        {{{kStyle, 3}, {kLocation, 5}}, "No enough memory allocated", true},
        // Values that are no mark code would leave every block looking good.
        {{{kStyle, 7}, {kLocation, 5}}, "Unexpected setting for BBM RB: BB Mark Style", false},
        {{{kStyle, 15}, {kLocation, 5}}, "Unexpected setting for BBM RB: BB Mark Style", false},
        {{{kStyle, 0x10003}, {kLocation, 5}}, "Unexpected setting for BBM RB: BB Mark Style", false},
    };
    for (const Row& r : rows) {
        // The rows share one host, so a location set by one row would otherwise still be there for
        // a row that leaves it out.
        host.ClearSetting(kLocation);
        BadBlockMgr& s = Make(64, 64, 64, r.settings);
        // Set after Make, so that construction goes through and the first buffer asked for in
        // Initialize is the one refused.
        if (r.noMemory) host.FailAllocFrom(1);
        const auto e = ExpectError([&] { s.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, r.text);
        EXPECT_FALSE(s.HasSpecialBBmark()) << "never a special mark without its array";
        // Lifts the refusal so that it does not reach the next row.
        host.FailAllocFrom(0);
        // Make overwrites the pointer on the next row, so this scheme has to be deleted here.
        // Clearing the pointer keeps TearDown from deleting it again after the last row.
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

// ---- jobs through the harness ----

SchemeCase RbCase(std::string name, Geometry g, std::uint32_t img, Settings settings,
                  std::array<std::vector<std::uint32_t>, 4> bad = {})
{
    SchemeCase c = MakeCase(std::move(name), kReadBack, g, img, std::move(bad));
    c.settings = std::move(settings);
    return c;
}

// Compares one block of the read-back buffer with the same block of the image, or with zeros when
// image is false, which is how a block that got no data looks. The block number is the image's,
// not the chip's, also for a moved window.
bool ReadBackBlockIs(SchemeHarness& h, std::uint32_t block, bool image)
{
    const std::size_t n = static_cast<std::size_t>(h.Case().geo.BlockBytes());
    const auto first = h.ReadBack().begin() + static_cast<std::ptrdiff_t>(block * n);
    if (image)
        return std::equal(first, first + static_cast<std::ptrdiff_t>(n),
                          h.Host().Image().begin() + static_cast<std::ptrdiff_t>(block * n));
    return std::all_of(first, first + static_cast<std::ptrdiff_t>(n), [](std::uint8_t b) { return b == 0; });
}

TEST(ReadBackJob, MovedWindow)
{
    // Image blocks 0 to 5 lie on chip blocks 10 to 15. The image has 8 blocks, so 6 and 7 are past
    // the window and stay zero in the read-back.
    SchemeHarness h(RbCase("moved", Geometry::SmallPage512(32, 4), 8, {{kMove, 1}, {kFrom, 10}, {kTotal, 6}}));
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 6u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), 10 + k);
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_TRUE(ReadBackBlockIs(h, k, true)) << k;
    for (std::uint32_t k : {6u, 7u}) EXPECT_TRUE(ReadBackBlockIs(h, k, false)) << k;
    // Past the window: no data, and a trace line on page 0 only.
    ImagePageInfo w = h.Host().MakeWindow(0, 8);
    // The image window covers all 8 blocks, so the missing data for block 6 comes from the read
    // window and not from the image bounds.
    for (std::uint32_t p : {0u, 1u}) {
        // The pointer starts out valid, so a null afterwards shows that the call cleared it.
        unsigned char* dest = w.beg_data_p;
        EXPECT_EQ(h.Scheme()->PageDataGetRead(6, p, dest, w), nullptr);
        EXPECT_EQ(dest, nullptr);
        // Mode and pointers start with values other than those expected, so the checks below prove
        // that PageDataGet writes both.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        unsigned char* data[4] = {w.beg_data_p, w.beg_data_p, w.beg_data_p, w.beg_data_p};
        h.Scheme()->PageDataGet(6, p, mode, data, w);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
        for (unsigned char* d : data) EXPECT_EQ(d, nullptr);
    }
    // PageDataGetRead and PageDataGet each log the line once for page 0, and neither logs it for
    // page 1.
    EXPECT_EQ(ConsoleCount("PageDataGetRead Block #6 over range B"), 2u) << "page 0, twice";
    schemetest::ExpectClean(h);
    EXPECT_TRUE(ConsoleHas("BBMgr_ReadBack: dtor"));
}

TEST(ReadBackJob, WindowAtItsOwnPlace)
{
    // Not moved, so the count covers image blocks 0 to 11 and not just the window. Blocks 0 to 3
    // are still asked for and get no data, which leaves them unwritten and zero.
    SchemeHarness h(RbCase("in_place", Geometry::SmallPage512(32, 4), 12, {{kFrom, 4}}));
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 12u);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 12; ++k)
            EXPECT_EQ(h.ProgrammedAt(lane, k), k < 4 ? -1 : static_cast<std::int64_t>(k));
    for (std::uint32_t k = 0; k < 12; ++k) EXPECT_TRUE(ReadBackBlockIs(h, k, k >= 4)) << k;
    // "Range A" is the trace for a block before the window's start; a block past its end is traced
    // as "range B", as in MovedWindow.
    for (std::uint32_t k = 0; k < 4; ++k)
        EXPECT_TRUE(ConsoleHas("PageDataGetRead Block #" + std::to_string(k) + " over range A"));
    schemetest::ExpectClean(h);
}

TEST(ReadBackJob, BadBlockOnOneLaneGivesNoDataOnAny)
{
    // Page data are shared by the lanes, so a block that is bad on one lane gets no data on any of
    // them. Block 3 is lost to lane 1 and block 0 to lane 3.
    SchemeHarness h(RbCase("bad_lane1", Geometry::SmallPage512(32, 4), 8, {}, {{{}, {3}, {}, {0}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty()) << "no socket fails for its bad blocks";
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    const auto t = h.Translate(3);
    EXPECT_EQ(t[0], 3u);
    // Translation is still done lane by lane: the bad lane gets 0 while the others keep block 3.
    // The 0 does no harm to chip block 0, since no data are handed out for this block.
    EXPECT_EQ(t[1], 0u);
    EXPECT_EQ(t[2], 3u);
    EXPECT_TRUE(ConsoleHas("BlockNumTranslate Bad block at dut #1, block #3"));
    EXPECT_TRUE(ConsoleHas("PageDataGetRead Bad block at dut #1, block #3"));
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.ProgrammedAt(lane, 3), -1) << lane;
        EXPECT_EQ(h.ProgrammedAt(lane, 0), -1) << "lane 3's bad block 0 keeps block 0 empty everywhere";
        EXPECT_EQ(h.ProgrammedAt(lane, 5), 5);
    }
    EXPECT_TRUE(ReadBackBlockIs(h, 3, false));
    EXPECT_TRUE(ReadBackBlockIs(h, 4, true));
    schemetest::ExpectClean(h);
}

TEST(ReadBackJob, ReadingBadBlocksToo)
{
    // With reading of bad blocks on, translation and page data ignore the bad lists, so block 3 is
    // used on all four lanes and lane 1 gets its own number instead of 0.
    SchemeHarness h(RbCase("read_bad", Geometry::SmallPage512(32, 4), 8, {{kReadBad, 1}}, {{{}, {3}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.Translate(3)[1], 3u);
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(h.ProgrammedAt(lane, 3), 3);
    EXPECT_TRUE(ReadBackBlockIs(h, 3, true));
    // What the invariant check sees is the setting's purpose: lane 1's bad
    // block 3 is written like any other.
    const auto v = h.Finish();
    // Finish is called directly because violations are expected here. There must be at least one,
    // and each must name lane 1 and bad block 3, so any other violation still fails the test.
    ASSERT_FALSE(v.empty());
    for (const std::string& s : v) EXPECT_NE(s.find("lane 1"), std::string::npos) << s;
    for (const std::string& s : v) EXPECT_NE(s.find("bad block 3"), std::string::npos) << s;
}

TEST(ReadBackJob, MovedWindowTestsTheChipBlocks)
{
    // The lists hold chip blocks: with the window moved by 10, image block 2
    // is chip block 12.
    SchemeHarness h(RbCase("moved_bad", Geometry::SmallPage512(32, 4), 8, {{kMove, 1}, {kFrom, 10}, {kTotal, 8}},
                           {{{12}, {}, {}, {4}}}));
    h.Run();
    // Lane 0 has chip block 12 bad and gets 0 for image block 2, while lane 3 gets 2 + 10 = 12.
    // Testing the image number instead would miss this block and wrongly reject image block 4, as
    // lane 3's list holds 4.
    const auto t2 = h.Translate(2);
    EXPECT_EQ(t2[0], 0u);
    EXPECT_EQ(t2[3], 12u);
    const auto t4 = h.Translate(4);
    for (unsigned long p : t4) EXPECT_EQ(p, 14u) << "chip block 4 lies outside the window";
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.ProgrammedAt(lane, 2), -1);
        EXPECT_EQ(h.ProgrammedAt(lane, 4), 14);
    }
    EXPECT_TRUE(ConsoleHas("PageDataGetRead Bad block at dut #0, block #12"));
    schemetest::ExpectClean(h);
}

TEST(ReadBackJob, PagesOutsideTheImageWindowAreRefused)
{
    SchemeHarness h(RbCase("bounds", Geometry::SmallPage512(16, 2), 8, {}));
    h.Construct();
    h.Initialize();
    h.Detect();
    // The window holds image blocks 2 and 3, so 1 and 4 are its nearest neighbours outside. The
    // read window covers the whole image here, so the image bounds alone cause the refusal.
    ImagePageInfo w = h.Host().MakeWindow(2, 2);
    unsigned char* dest = nullptr;
    EXPECT_NE(h.Scheme()->PageDataGetRead(2, 0, dest, w), nullptr);
    EXPECT_EQ(dest, w.beg_data_p);
    EXPECT_NE(h.Scheme()->PageDataGetRead(3, 31, dest, w), nullptr);
    for (std::uint32_t block : {1u, 4u}) {
        const auto e = HostErrorOf([&] { h.Scheme()->PageDataGetRead(block, 0, dest, w); });
        EXPECT_EQ(e.code, 40) << block;
        // This error carries a code and no message, unlike the setting errors raised by
        // Initialize.
        EXPECT_FALSE(e.hasText);
    }
    schemetest::ExpectClean(h);
}

TEST(ReadBackJob, RandomBadBlockListsKeepTheInvariants)
{
    for (const RandomGeometry& geo : kRandomGeometries)
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SchemeCase c = RandomCase(geo.label, kReadBack, geo.g, geo.img, seed * 17);
            std::mt19937 rng(seed);
            // Even seeds move the window and odd seeds leave it in place. The start is at most
            // half the image and the total may be 0, so both the defaults and the cut-offs can
            // come up.
            const bool move = seed % 2 == 0;
            const std::uint32_t from = std::uniform_int_distribution<std::uint32_t>(0, geo.img / 2)(rng);
            const std::uint32_t total = std::uniform_int_distribution<std::uint32_t>(0, geo.img)(rng);
            c.settings = {{kMove, move}, {kFrom, from}, {kTotal, total}};
            SchemeHarness h(c);
            h.Run();
            EXPECT_EQ(h.Host().LanesInJob(), c.lanes) << c.name << ": no socket fails";
            // Programmed blocks lie at their chip blocks, never on a block
            // bad on any lane.
            const std::uint32_t chipBase = move ? from : 0;
            for (int lane = 0; lane < 4; ++lane)
                for (std::uint32_t k = 0; k < h.Scheme()->NumBlocksProgGet(); ++k) {
                    const std::int64_t at = h.ProgrammedAt(lane, k);
                    // A block with -1 was not written, either because it lies outside the window
                    // or because it is bad on some lane. The checks below are for written blocks.
                    if (at < 0) continue;
                    EXPECT_EQ(at, k + chipBase) << c.name;
                    // Shared data make a bad block on any lane in the job count for all of them,
                    // so every such list is searched, not just this lane's. Lanes outside the job
                    // are left out, as their lists hold nothing back.
                    for (int other = 0; other < 4; ++other) {
                        if (!((c.lanes >> other) & 1)) continue;
                        EXPECT_FALSE(skiptest::Contains(c.bad[other], k + chipBase)) << c.name;
                    }
                }
            schemetest::ExpectClean(h);
        }
}

}   // namespace
