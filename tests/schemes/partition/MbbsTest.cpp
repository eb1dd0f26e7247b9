// "Multi bad block scheme multi partition style" (0xF3) through the scheme
// harness: partitions in place, in pairs and skipped, the setting checks,
// the selection and the shortage reports.
#include <gtest/gtest.h>

#include <random>

#include "BBMgr_MBBS_MPF.h"
#include "DtorLines.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

constexpr unsigned long kMbbs = 0xF3;

// One partition as the user gives it: Start, Length (image blocks), Size.
struct MPart {
    // First device block of the partition. In a paired partition the pairs are counted from here,
    // so an odd start gives pairs such as 59/60.
    std::uint32_t start;
    std::uint32_t length;
    // Device blocks reserved, at least as many as length; what exceeds length is room for bad
    // blocks. Zero marks an entry that MbbsSettings leaves out.
    std::uint32_t size;
};

// The position in the vector is the partition number in the setting names. The extra settings go
// in after the partitions.
Settings MbbsSettings(const std::vector<MPart>& parts, Settings extra = {})
{
    Settings s;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        // The entry is dropped but n still advances, so later partitions keep their numbers: {{0,
        // 0, 0}, {10, 4, 8}} sets up partition 1 alone.
        if (parts[n].size == 0) continue;  // left unused
        const std::string p = "ALG_MBBS: Partition " + std::to_string(n) + " ";
        s.push_back({p + "Start", parts[n].start});
        s.push_back({p + "Length", parts[n].length});
        s.push_back({p + "Size", parts[n].size});
    }
    for (auto& e : extra) s.push_back(e);
    return s;
}

// Both bad and lanes are indexed by lane: bad[n] lists lane n's bad blocks and bit n of lanes puts
// that lane in the job, so 0x1 is lane 0 alone.
SchemeCase MCase(std::string name, Geometry g, std::uint32_t img, const std::vector<MPart>& parts, BadLists bad = {},
                 Settings extra = {}, unsigned lanes = 0xF)
{
    return PartCase(std::move(name), kMbbs, g, img, MbbsSettings(parts, std::move(extra)), std::move(bad), lanes);
}

// Partition 0 in place, partition 1 in pairs: a bad block leaves itself
// (in place) or its pair unmapped, and no data goes there.
TEST(Mbbs, InPlaceAndPairs)
{
    const std::vector<MPart> parts = {{0, 4, 8}, {8, 4, 8}, {16, 4, 8}};
    SchemeHarness h(MCase("place-pairs", Geometry::LargePage2k(64), 24, parts, {{{2}, {9}, {17}, {}}}));
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    // Blocks 4 and 7 lie past the four data blocks but inside the size of 8, and still map to
    // themselves.
    for (std::uint32_t k : {0u, 1u, 3u, 4u, 7u}) EXPECT_EQ(h.Translate(k)[0], k) << k;
    EXPECT_EQ(h.Translate(2)[0], kUnused);
    EXPECT_EQ(h.Translate(8)[1], kUnused);
    // Block 9 is the bad one and takes its good partner 8 with it; 10 starts the next pair and is
    // untouched.
    EXPECT_EQ(h.Translate(9)[1], kUnused);
    EXPECT_EQ(h.Translate(10)[1], 10u);
    // Partition 2 skipped: 16, 18, 19, 20 on lane 2.
    EXPECT_EQ(h.Translate(17)[2], 18u);
    EXPECT_EQ(h.ProgrammedAt(0, 2), -1);
    EXPECT_EQ(h.ProgrammedAt(1, 8), -1);
    EXPECT_EQ(h.ProgrammedAt(1, 9), -1);
    EXPECT_EQ(h.ProgrammedAt(0, 3), 3);
    // Image block 19 is the fourth of partition 2. With 17 bad, the good blocks are 16, 18, 19,
    // 20, so it lands on 20, although 20 is switched out below: the selection counts image blocks,
    // not device blocks.
    EXPECT_EQ(h.ProgrammedAt(2, 19), 20);
    // The gaps and the tail are switched out, partition 15 first.
    EXPECT_EQ(Unselected(h.Host(), 64), Join({Blocks(4, 7), Blocks(12, 15), Blocks(20, 63)}));
    schemetest::ExpectClean(h);
}

TEST(Mbbs, SettingChecks)
{
    // The numbers sit just over each limit where they can: 9 blocks of data in 8, and 2040 + 9 =
    // 2049 on a device of 2048. "used-after-unused" gets the overlap text although its ranges are
    // apart, because a used partition may not follow an unused partition 1.
    const InitErrorCase cases[] = {
        {"two-inside-one", kMbbs, MbbsSettings({{0, 4, 8}, {8, 4, 8}, {12, 2, 4}}), "Partition overlap."},
        {"used-after-unused", kMbbs, MbbsSettings({{0, 4, 8}, {0, 0, 0}, {40, 2, 4}}), "Partition overlap."},
        {"length-over-size", kMbbs, MbbsSettings({{0, 9, 8}}), "Partition size too small for data."},
        {"past-device", kMbbs, MbbsSettings({{2040, 4, 9}}), "Partition End Address exceeds device size."},
        {"boundary-16", kMbbs, MbbsSettings({{0, 4, 8}}, {{"ALG_MBBS: BBS 0 partition", 16}}),
         "Unexpected setting for ALG_MBBS: BBS 0 partition"},
        {"boundary1-16", kMbbs, MbbsSettings({{0, 4, 8}}, {{"ALG_MBBS: BBS 1 partition", 99}}),
         "Unexpected setting for ALG_MBBS: BBS 1 partition"},
        {"marker-offset", kMbbs, MbbsSettings({{0, 4, 8}}, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 223}}),
         "Unexpected setting for Bad Block Marker Offset"},
    };
    for (const auto& ec : cases) {
        SchemeHarness h(PartCase(ec.name, ec.id, Geometry::ThisPart(2048), 0, ec.settings));
        h.Construct();
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << ec.name;
        EXPECT_EQ(e.text, ec.text) << ec.name;
        // A refused setting must be caught before the first block is switched out, so the host's
        // selection is still untouched.
        EXPECT_TRUE(h.Host().SelectionChanges().empty()) << ec.name;
        schemetest::ExpectClean(h);
    }
}

// Partition 1 may start inside partition 0, even inside its data: the
// gap between them is then empty, nothing switched out for it.
TEST(Mbbs, SecondPartitionInsideTheFirst)
{
    // Partition 0's data is 0 ... 7 and partition 1's is 4 ... 7, so the tail starts at 4 + 4 = 8.
    SchemeHarness h(MCase("inside", Geometry::LargePage2k(64), 0, {{0, 8, 16}, {4, 4, 8}}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 64), Blocks(8, 63));
    schemetest::ExpectClean(h);
}

TEST(Mbbs, UnusedFirstPartitionSwitchesNothingOut)
{
    // Blocks 0 ... 9 belong to no partition yet stay selected; only the tail from 10 + 4 = 14
    // goes.
    SchemeHarness h(MCase("no-first", Geometry::LargePage2k(64), 0, {{0, 0, 0}, {10, 4, 8}}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 64), Blocks(14, 63));
    schemetest::ExpectClean(h);
}

// A pair reaching past the device counts as bad.
TEST(Mbbs, PairPastTheDeviceIsUnusable)
{
    // The pairs of partition 1 are 59/60, 61/62 and 63/64, and block 64 does not exist. The first
    // two pairs still hold the four data blocks, so no lane fails.
    SchemeHarness h(MCase("pair-past", Geometry::LargePage2k(64), 0, {{0, 2, 4}, {59, 4, 5}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(62)[0], 62u);
    EXPECT_EQ(h.Translate(63)[0], kUnused);
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

struct ShortCase {
    const char* name;
    std::vector<MPart> parts;
    BadLists bad;
    // Lane mask of the one lane expected to fail, bit n for lane n.
    unsigned failed;
    const char* line;
};

// Each rule's shortage fails only its lane with the line.
TEST(Mbbs, ShortageFailsTheLane)
{
    // The socket in the text counts down from 4 as the lane counts up: lane 1 is SKT 3. In
    // "pairs", bad blocks 10 and 13 spoil both 10/11 and 12/13, so good blocks 11 and 12 are of no
    // use. In "skipped", 8 - 3 = 5 good blocks are left for 6.
    const ShortCase cases[] = {
        {"in-place", {{10, 2, 2}}, {{{}, {10, 11}, {}, {}}}, 0x2, "Not enough blocks in partition 0 on SKT 3 \n"},
        {"pairs", {{0, 2, 4}, {10, 2, 4}}, {{{}, {}, {10, 13}, {}}}, 0x4, "Not enough blocks in partition 1 on SKT 2 \n"},
        {"skipped", {{0, 2, 4}, {4, 2, 4}, {20, 6, 8}}, {{{21, 22, 23}, {}, {}, {}}}, 0x1,
         "Not enough blocks in partition 2 on SKT 4 \n"},
    };
    for (const ShortCase& sc : cases) {
        SchemeHarness h(MCase(sc.name, Geometry::LargePage2k(64), 0, sc.parts, sc.bad));
        h.Construct();
        h.Initialize();
        // Detection returns false because three sockets carry on; compare the single-socket test
        // below.
        EXPECT_FALSE(h.Detect()) << sc.name;
        skiptest::ExpectOnlyLaneFailed(h, sc.failed, sc.line);
        EXPECT_EQ(h.Host().FailReports()[0].op, 6) << sc.name;
        EXPECT_EQ(h.Host().FailReports()[0].value, 1u) << sc.name;
        schemetest::ExpectClean(h);
    }
}

// The last socket failed by a shortage ends the job.
TEST(Mbbs, ShortageThatLeavesNoSocketEndsTheJob)
{
    // Same partition as "in-place" above, but lane 0 is the only one in the job, so its failure
    // makes Detect return true.
    SchemeHarness h(MCase("none-left", Geometry::LargePage2k(64), 0, {{10, 2, 2}}, {{{10, 11}, {}, {}, {}}}, {}, 0x1));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

TEST(Mbbs, MarksAndDestructorLine)
{
    SchemeHarness h(MCase("marks", Geometry::ThisPart(64), 0, {{0, 4, 8}},
                          {}, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 20}}));
    h.Construct();
    h.Initialize();
    // An ASSERT, so that the test stops here instead of reading a mark table that the scheme does
    // not have.
    ASSERT_TRUE(h.Scheme()->HasSpecialBBmark());
    const unsigned short* m = h.Scheme()->GetSpecialBBmark();
    EXPECT_EQ(m[0], 3);
    EXPECT_EQ(m[20], 3);
    EXPECT_EQ(m[223], 15);
    EXPECT_TRUE(h.Scheme()->BBMDisturbBlankCheck());
    // Destructors run from the derived class to its bases, so the order of these lines also pins
    // the inheritance chain.
    EXPECT_EQ(DtorLinesOnFinish(h), (std::vector<std::string>{"BBMgr_MBBS_MPF: dtor", "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor",
                                               "BadBlockMgr: dtor"}));
}

// Random bad blocks on this part, on 2048 + 64 and on 16 bits: the
// harness's invariants and each rule's placement on the lanes left.
TEST(Mbbs, RandomBadBlocks)
{
    const std::vector<MPart> parts = {{0, 4, 6}, {6, 4, 8}, {16, 8, 14}, {32, 6, 12}};
    for (unsigned seed = 1; seed <= 9; ++seed) {
        std::mt19937 rng(seed);
        // Three seeds for each geometry: 3, 6, 9 on this part, 1, 4, 7 on the large page and 2, 5,
        // 8 on 16 bits.
        const Geometry g = seed % 3 == 0   ? Geometry::ThisPart(48, 6)
                           : seed % 3 == 1 ? Geometry::LargePage2k(48, 6)
                                           : Geometry::Bus16(48, 6);
        BadLists bad;
        for (auto& lane : bad) lane = schemetest::RandomBlocks(rng, 1, 48, rng() % 7);
        SchemeHarness h(MCase("random-seed" + std::to_string(seed), g, 48, parts, bad));
        h.Run();
        for (int lane = 0; lane < 4; ++lane) {
            // A lane dropped for a shortage has no complete placement to compare, so it is passed
            // over.
            if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
            for (std::uint32_t k = 0; k < 4; ++k) {
                const bool isBad = skiptest::Contains(bad[lane], k);
                EXPECT_EQ(h.ProgrammedAt(lane, k), isBad ? -1 : static_cast<std::int64_t>(k)) << seed << " " << k;
            }
            // Steps through the pairs 6/7 and 8/9 from the partition's start; a bad 7 alone must
            // keep 6 from being programmed.
            for (std::uint32_t k = 6; k < 10; k += 2) {
                const bool pairBad = skiptest::Contains(bad[lane], k) || skiptest::Contains(bad[lane], k + 1);
                EXPECT_EQ(h.ProgrammedAt(lane, k), pairBad ? -1 : static_cast<std::int64_t>(k)) << seed << " " << k;
            }
            // The index counts good blocks from 16: with 17 bad, image block 17 is index 1 and
            // belongs on 18.
            for (std::uint32_t k = 16; k < 24; ++k)
                EXPECT_EQ(h.ProgrammedAt(lane, k), skiptest::NthGoodFrom(bad[lane], 16, k - 16)) << seed << " " << k;
        }
        schemetest::ExpectClean(h);
    }
}

}  // namespace
