// "Skip with Specail Bad Block Mark" and "Block 0 Only" through the scheme
// harness: the special bad-block-mark array for each device width and mask
// setting, the settings' errors, the skip layout, the program selection of
// "Block 0 Only", and the invariants over random bad-block lists.
#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "OseSim.h"
#include "SchemeHarness.h"
#include "SimHost.h"
#include "SkipTestUtil.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::MakeCase;
using skiptest::HostErrorOf;
using skiptest::NthGoodFrom;

// Builds a scheme in a harness with simulated devices, then checks what it tells the engine and
// where the blocks end up. The calls run in the order Construct, Initialize, Detect, then erase,
// program and verify; tests that need the whole chain use Run. Failures come in two forms: a host
// error with code and text, caught by HostErrorOf, or a lane that drops out of the job while the
// others go on. Each harness is handed to ExpectClean once its checks are done.
constexpr unsigned long kBBMark = 0x3C;
constexpr unsigned long kBlock0Only = 0xD1;

// ---- the special bad-block-mark array ----

struct MarkCase {
    const char* name;
    Geometry geo;
    unsigned long offset;
    long masks;                        // -1: setting absent
    // Word 31 is not listed, since the test expects its closing value in every case.
    std::vector<std::uint32_t> words;  // words carrying `code`
    // Words outside the list are expected to be 0, so the code matters only where the list is not
    // empty.
    unsigned short code;
};

// Test output names the case, not its bytes.
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class MarkArray : public ::testing::TestWithParam<MarkCase> {};

// Compares all 32 entries, not just the marked ones, so a code that strays into another word is
// caught as well.
TEST_P(MarkArray, CodesAtWords0And5AndTheOffset)
{
    const MarkCase& mc = GetParam();
    SchemeCase c = MakeCase(mc.name, kBBMark, mc.geo, 2);
    c.settings = {{"Bad Block Marker Offset", mc.offset}};
    // An absent setting and a setting of 0 are separate cases, so the setting is added only when
    // the row gives a value.
    if (mc.masks >= 0) c.settings.push_back({"Bad Block Mark Masks", static_cast<unsigned long>(mc.masks)});
    SchemeHarness h(c);
    h.Construct();
    // The scheme announces the array before it exists; a caller that goes by this answer must
    // still wait for Initialize before using the pointer.
    EXPECT_TRUE(h.Scheme()->HasSpecialBBmark());
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr) << "built by Initialize";
    h.Initialize();
    const unsigned short* codes = h.Scheme()->GetSpecialBBmark();
    ASSERT_NE(codes, nullptr);
    for (std::uint32_t w = 0; w < 32; ++w) {
        unsigned short want = 0;
        // Word 31 closes the array with 15 whatever the offset. For bus8_offset3 the whole array
        // is therefore 3 at words 0, 3 and 5, 15 at word 31 and 0 elsewhere.
        if (w == 31) want = 15;
        else if (skiptest::Contains(mc.words, w)) want = mc.code;
        EXPECT_EQ(codes[w], want) << mc.name << " word " << w;
    }
    EXPECT_EQ(h.Host().AllocationsOutstanding(), 1u) << "the array is the host's";
    // Code that took the pointer after the first call must be able to go on using it.
    h.Initialize();
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), codes) << "a second Initialize keeps the array";
    schemetest::ExpectClean(h);
}

// On the 8-bit parts the code is 3 with each mask tried. On the 16-bit part it follows the mask:
// absent or 0 gives 1, 1 gives 3, 2 gives 5, and 3 leaves no marked word at all. Offset 6 adds a
// word on the 16-bit part, while offset 3 does not; offset 0 falls on a word that is marked
// anyway.
INSTANTIATE_TEST_SUITE_P(
    Widths, MarkArray,
    ::testing::Values(MarkCase{"bus8_offset6", Geometry::ThisPart(64), 6, -1, {0, 5, 6}, 3},
                      MarkCase{"bus8_offset6_mask2", Geometry::ThisPart(64), 6, 2, {0, 5, 6}, 3},
                      MarkCase{"bus8_offset6_mask7", Geometry::LargePage2k(64), 6, 7, {0, 5, 6}, 3},
                      MarkCase{"bus8_offset3", Geometry::SmallPage512(64), 3, 1, {0, 3, 5}, 3},
                      MarkCase{"bus8_offset30", Geometry::ThisPart(64), 30, -1, {0, 5, 30}, 3},
                      MarkCase{"bus16_offset6_nomask", Geometry::Bus16(64), 6, -1, {0, 5, 6}, 1},
                      MarkCase{"bus16_offset6_mask0", Geometry::Bus16(64), 6, 0, {0, 5, 6}, 1},
                      MarkCase{"bus16_offset6_mask1", Geometry::Bus16(64), 6, 1, {0, 5, 6}, 3},
                      MarkCase{"bus16_offset6_mask2", Geometry::Bus16(64), 6, 2, {0, 5, 6}, 5},
                      MarkCase{"bus16_offset6_mask3", Geometry::Bus16(64), 6, 3, {}, 0},
                      MarkCase{"bus16_offset3", Geometry::Bus16(64), 3, 2, {0, 5}, 5},
                      MarkCase{"bus16_offset0", Geometry::Bus16(64), 0, 1, {0, 5}, 3}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return i.param.name; });

// A missing offset and one out of range share code 553, so the text is what tells them apart.
TEST(BBMark, MarkerOffsetIsRequiredAndMustNameASpareWordBeforeTheEnd)
{
    struct Row {
        Geometry geo;
        // Signed and wider than the setting needs, so that -1 can stand for a setting that is left
        // out.
        long offset;   // -1: absent
        const char* text;
    };
    // The limit depends on the part. Offset 31 is refused on the larger page, where 30 is accepted
    // above, and 16 on the small page, where 15 is accepted below. 0x10000 would turn into 0 if it
    // were cut to 16 bits before the range check.
    const Row rows[] = {
        {Geometry::ThisPart(64), -1, "Missing parameter: Bad Block Marker Offset"},
        {Geometry::ThisPart(64), 31, "Unexpected setting for Bad Block Marker Offset"},
        {Geometry::ThisPart(64), 32, "Unexpected setting for Bad Block Marker Offset"},
        {Geometry::ThisPart(64), 0x10000, "Unexpected setting for Bad Block Marker Offset"},
        {Geometry::SmallPage512(64), 16, "Unexpected setting for Bad Block Marker Offset"},
    };
    for (const Row& r : rows) {
        SchemeCase c = MakeCase("offset", kBBMark, r.geo, 2);
        if (r.offset >= 0) c.settings = {{"Bad Block Marker Offset", static_cast<unsigned long>(r.offset)}};
        SchemeHarness h(c);
        h.Construct();
        const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << r.offset;
        EXPECT_EQ(e.text, r.text) << r.offset;
        // A refused Initialize must leave nothing behind either.
        schemetest::ExpectClean(h);
    }
    // The last spare word of a small page is still a mark word.
    SchemeCase c = MakeCase("offset15", kBBMark, Geometry::SmallPage512(64), 2);
    c.settings = {{"Bad Block Marker Offset", 15}};
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    // The array is indexed by spare word, so the offset is also the index.
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark()[15], 3);
    schemetest::ExpectClean(h);
}

TEST(BBMark, OtherDeviceWidthsAndNoHostMemory)
{
    {
        // Only the width is changed and the offset is a valid one, so the error can come from
        // nothing but the width.
        Geometry g32 = Geometry::Bus16(64);
        g32.word_bits = 32;
        SchemeCase c = MakeCase("bus32", kBBMark, g32, 2);
        c.settings = {{"Bad Block Marker Offset", 6}};
        SchemeHarness h(c);
        h.Construct();
        const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "device data width specified niether 16 nor 8!?");
        schemetest::ExpectClean(h);
    }
    {
        SchemeCase c = MakeCase("no_memory", kBBMark, Geometry::ThisPart(64), 2);
        c.settings = {{"Bad Block Marker Offset", 6}};
        SchemeHarness h(c);
        h.Construct();
        // Set after Construct, so that the allocation that fails is the one Initialize makes for
        // the array.
        h.Host().FailAllocFrom(1);
        const sim::HostError e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.text, "No enough memory allocated");
        schemetest::ExpectClean(h);
    }
}

// The marks must not change the layout: each lane passes over its own bad blocks and the following
// logical blocks move up.
TEST(BBMark, SkipsLikeSkipBadBlocks)
{
    SchemeCase c = MakeCase("skip", kBBMark, Geometry::ThisPart(48, 6), 8, {{{3, 4, 10}, {}, {47}, {1}}});
    c.settings = {{"Bad Block Marker Offset", 6}};
    SchemeHarness h(c);
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 8u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 8u);
    // Bad blocks 3 and 4 push logical block 3 to physical 5. Bad block 10 has no effect, because
    // the eighth block already fits at 9.
    const std::uint32_t want0[] = {0, 1, 2, 5, 6, 7, 8, 9};
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(h.ProgrammedAt(0, k), want0[k]);
    // With block 1 bad, logical 0 stays in place and each later block lands one higher.
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(h.ProgrammedAt(3, k), k == 0 ? 0 : k + 1);
    // Logical block 7 of lane 0 sits in physical block 9; its last page shows that the content
    // moved along with the block.
    EXPECT_EQ(h.Device(0).blocks.at(9).pages.at(63), h.ImagePage(7, 63));
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, h.Case().imageBlocks));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Bad blocking scheme = Skip with Specail Bad Block Mark"));
    // Lane 0 is printed as Skt4, and the number in angle brackets is the count of bad blocks.
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Skt4 bad blocks= < 3> 3, 4, 10,"));
    schemetest::ExpectClean(h);
    // The harness is still in scope here, so these lines have to be on the console by the time
    // ExpectClean returns. Keep that call first.
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgr_Skip_BBMark: dtor"));
    EXPECT_TRUE(testsupport::ConsoleHas("BadBlockMgr: dtor"));
}

TEST(BBMark, OfferedBlocksAndTranslationPastTheDevice)
{
    // The image asks for all 40 blocks but 8 are held back for bad ones, which leaves 32. Lane
    // mask 0x9 puts only lanes 0 and 3 in the job.
    SchemeCase c = MakeCase("room", kBBMark, Geometry::SmallPage512(40, 8), 40, {{{}, {0}, {}, {1, 2}}}, 0x9);
    c.settings = {{"Bad Block Marker Offset", 6}};
    SchemeHarness h(c);
    h.Construct();
    h.Initialize();
    h.Detect();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 32u);
    // Blocks 1 and 2 are bad on lane 3, so every logical block from 1 up lies two higher: 31
    // becomes 33.
    EXPECT_EQ(h.Translate(31)[3], 33u);
    h.Scheme()->NewDevicesNotify();
    // Nine bad blocks, 30 to 38, leave lane 1 at most 31 good ones, so logical block 31 would fall
    // past block 39. Lane 1 is outside the job and the translation still has to fail.
    for (std::uint32_t b = 30; b < 39; ++b) h.Scheme()->ReportBadBlock(0x2, b);
    EXPECT_EQ(HostErrorOf([&] { h.Translate(31); }).code, 40) << "any socket, in the job or not";
    schemetest::ExpectClean(h);
}

// ---- "Block 0 Only" ----

TEST(Block0Only, OnlyBlock0IsProgrammed)
{
    // The whole part with an image as large as the device: every block but
    // block 0 leaves the program selection, the last one too, so no block
    // is translated past the end of a device that has bad blocks.
    Geometry g = Geometry::ThisPart(2048, 40);
    g.pages_per_blk = 2;   // keeps a whole-device image small
    SchemeHarness h(MakeCase("full", kBlock0Only, g, 2048, {{{5, 2047}, {}, {1000}, {}}}));
    h.Construct();
    h.Initialize();
    // Unlike the marking scheme, nothing is held back for bad blocks: the count is the whole image
    // although the part allows 40 bad ones.
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 2048u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 2048u);
    // The host logs each change in order, so this shows one entry for every block, with block 0
    // selected and all others taken out.
    const auto& changes = h.Host().SelectionChanges();
    ASSERT_EQ(changes.size(), 2048u);
    EXPECT_EQ(changes[0], "map 1 block 0 in");
    for (std::uint32_t b = 1; b < 2048; ++b) ASSERT_EQ(changes[b], "map 1 block " + std::to_string(b) + " out");
    EXPECT_TRUE(h.Host().IsSelected(0, 2047)) << "the erase selection stays the host's";
    EXPECT_FALSE(h.Detect());
    h.Erase();
    h.Program();
    EXPECT_EQ(h.Verify(), 0u);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.ProgrammedAt(lane, 0), 0);
        // A block can have an entry without being programmed, so the test looks for pages and not
        // for missing entries.
        for (const auto& [b, blk] : h.Device(lane).blocks) {
            if (b != 0) {
                ASSERT_TRUE(blk.pages.empty()) << "lane " << lane << " block " << b;
            }
        }
        EXPECT_EQ(h.Device(lane).blocks.at(0).pages.at(1), h.ImagePage(0, 1));
    }
    // Block 5 is bad on lane 0, so logical 6 becomes physical 7 even though that block is never
    // programmed.
    EXPECT_EQ(h.Translate(6)[0], 7u) << "the translation is the skip rule";
    schemetest::ExpectClean(h);
}

TEST(Block0Only, SmallImageRunsEndToEnd)
{
    SchemeHarness h(MakeCase("small", kBlock0Only, Geometry::SmallPage512(64, 4), 6, {{{}, {2}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 6u);
    // ProgrammedAt gives -1 for a logical block that is nowhere on the device.
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 1; k < 6; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1);
    // Read walks every offered block, selected or not.
    EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, 1));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Bad blocking scheme = Block 0 Only"));
    schemetest::ExpectClean(h);
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgr_Block0OnlyType: construct"));
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgr_Block0OnlyType: dtor"));
    // The base class trace follows from C++ destruction order and shows that the scheme is built
    // on the plain skip scheme.
    EXPECT_TRUE(testsupport::ConsoleHas("BBMgr_Skip: dtor"));
    const auto lines = ose_sim::ConsoleLines();
    // The text between the two runs of asterisks changes with each build, so only both ends are
    // compared. The length test must come before substr, since size() - 19 would wrap around on a
    // shorter line.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("*******StdNand was built at ", 0) == 0 &&
               l.size() > 19 && l.substr(l.size() - 19) == "*******************";
    }));
}

// The skip rule alone could move logical block 0 to the next good block. Here a bad block 0 costs
// lane 3, mask 0x8 and printed as Skt1, its place in the job, and the other lanes are programmed
// as usual.
TEST(Block0Only, BadBlock0FailsThatSocket)
{
    SchemeHarness h(MakeCase("block0", kBlock0Only, Geometry::SmallPage512(64, 4), 6, {{{}, {}, {}, {0}}}));
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x8u, "Block 0 is bad on Skt1");
    EXPECT_EQ(h.ProgrammedAt(0, 0), 0);
    schemetest::ExpectClean(h);
}

// ---- invariants over random bad-block lists ----

class SkipRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

// Predicts from the drawn case which lanes survive and where each block lies, then compares this
// with a full run.
TEST_P(SkipRandom, LayoutAndInvariants)
{
    const skiptest::SeededCase& rc = GetParam();
    const Geometry& g = rc.geo;
    // The generator's sequence is fixed by its seed, so each seed makes its own series of draws
    // for the four rounds.
    std::mt19937 rng(rc.seed);
    for (int round = 0; round < 4; ++round) {
        // Between 1 and the number of blocks left after the bad-block allowance; 1 to 32 for 40
        // blocks with 8 allowed.
        const std::uint32_t img = 1 + rng() % (g.dev_blocks - g.blk_bad_max);
        SchemeCase c = MakeCase("seed " + std::to_string(rc.seed) + " round " + std::to_string(round), rc.id, g, img);
        // Offsets stop at 15 because the small page accepts no more. Block 0 Only is given the
        // same settings and must run with them.
        c.settings = {{"Bad Block Marker Offset", rng() % 16}, {"Bad Block Mark Masks", rng() % 4}};
        // From 1 to 15, so at least one lane is in the job.
        c.lanes = 1u + rng() % 15u;
        c.windowBlocks = rng() % 2 ? 0 : 5;
        unsigned expectLeft = 0;
        for (int lane = 0; lane < 4; ++lane) {
            // The count reaches two above the allowance, so some lanes have too many bad blocks.
            // One draw in eight lets the list start at block 0, which brings in the other way to
            // fail.
            c.bad[lane] = skiptest::RandomBlocks(rng, rng() % 8 == 0 ? 0 : 1, g.dev_blocks, rng() % (g.blk_bad_max + 3));
            const bool fails = c.bad[lane].size() > g.blk_bad_max || skiptest::Contains(c.bad[lane], 0);
            // A lane remains only if it was in the job to begin with and neither rule fails it.
            if ((c.lanes >> lane) & 1 && !fails) expectLeft |= 1u << lane;
        }
        SchemeHarness h(c);
        h.Run();
        EXPECT_EQ(h.Host().LanesInJob(), expectLeft) << c.name;
        const std::uint32_t n = h.Scheme()->NumBlocksProgGet();
        EXPECT_EQ(n, rc.id == kBlock0Only ? img : std::min(img, g.dev_blocks - g.blk_bad_max));
        for (int lane = 0; lane < 4; ++lane) {
            if (!((expectLeft >> lane) & 1)) continue;
            for (std::uint32_t k = 0; k < n; ++k) {
                // Signed, so that -1 for an unprogrammed block can be compared with a physical
                // block number.
                const std::int64_t want =
                    rc.id == kBlock0Only && k > 0 ? std::int64_t{-1} : std::int64_t{NthGoodFrom(c.bad[lane], 0, k)};
                ASSERT_EQ(h.ProgrammedAt(lane, k), want) << c.name << " lane " << lane << " logical " << k;
            }
        }
        // With every lane failed there is no device left to read back.
        if (expectLeft) {
            EXPECT_TRUE(skiptest::ReadBackMatchesImage(h, rc.id == kBlock0Only ? 1 : n)) << c.name;
        }
        schemetest::ExpectClean(h);
    }
}

// Every geometry is paired with both schemes, so they meet the same kinds of parts.
INSTANTIATE_TEST_SUITE_P(Seeds, SkipRandom,
                         ::testing::ValuesIn(skiptest::SeededCases(
                             {Geometry::ThisPart(40, 8), Geometry::LargePage2k(96, 12),
                              Geometry::SmallPage512(128, 16), Geometry::Bus16(96, 12)},
                             {{kBBMark, "bbmark"}, {kBlock0Only, "block0only"}}, 31)),
                         skiptest::SeededCaseName);

}  // namespace
