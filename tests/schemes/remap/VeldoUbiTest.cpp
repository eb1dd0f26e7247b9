// "VELDO UBI Style": partitions read from the image header, each skipped
// inside its extent; UBI erase-counter header pages on blank UBI blocks and
// on UBI image blocks whose page 0 is erased; refused tables; lane failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "BrcmBch4.h"
#include "RemapTestUtil.h"
#include "SkipTestUtil.h"
#include "TableTestUtil.h"
#include "VeldoTestUtil.h"

namespace {

using remaptest::Bytes;
using schemetest::Geometry;
using schemetest::SchemeHarness;
using skiptest::BadLists;

constexpr unsigned long kVeldo = 0xFA;
constexpr skiptest::CaseFor Case{kVeldo};

using Part = remaptest::VeldoPart;

// Few pages a block keep the jobs short.
Geometry Small(std::uint32_t blocks = 40, std::uint32_t badMax = 6) { return {blocks, 4, 4096, 224, 8, badMax}; }
Geometry Small16(std::uint32_t blocks = 40) { return {blocks, 4, 1024, 32, 16, 6}; }

using remaptest::kSeq;
using remaptest::HeaderPage;

// The image: header block 0, image blocks with data, page 0 of `erased`
// blocks and every block from `blankFrom` on erased; the sequence number
// at byte 24 of page 0 of each partition's first block. On a 16-bit bus
// the host's header bytes come swapped in pairs.
void SetImage(SchemeHarness& h, std::vector<Part> parts, std::uint32_t count, std::vector<std::uint32_t> erased,
              std::uint32_t blankFrom)
{
    remaptest::SetVeldoHeader(h, parts, count);
    const Geometry& g = h.Case().geo;
    const std::size_t block = static_cast<std::size_t>(g.BlockBytes());
    Bytes img = h.Host().Image();
    for (const Part& p : parts)
        if (p.lsize)
            std::copy(kSeq.begin(), kSeq.end(), img.begin() + static_cast<std::ptrdiff_t>((p.lstart + 1) * block + 24));
    for (std::uint32_t b : erased) std::fill_n(img.begin() + static_cast<std::ptrdiff_t>(b * block), g.PageBytes(), 0xFF);
    std::fill(img.begin() + static_cast<std::ptrdiff_t>(blankFrom * block), img.end(), 0xFF);
    h.Host().SetImage(img, g.PageBytes(), g.pages_per_blk);
}

// The n-th good block of an extent, or none.
std::int64_t NthGood(const std::vector<std::uint32_t>& bad, const Part& p, std::uint32_t n)
{
    for (std::uint32_t b = p.pstart; b < p.pstart + p.psize; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        if (n-- == 0) return b;
    }
    return -1;
}

// UBI partition 0 (3 image blocks, extent 2 .. 9), plain partition 1 (2
// blocks, extent 12 .. 15): image blocks 1 .. 5, blank blocks 6 .. 10.
const std::vector<Part> kParts = {{0, 3, 2, 8, true}, {3, 2, 12, 4, false}};
constexpr std::uint32_t kImageBlocks = 12;

TEST(VeldoUbi, LayoutHeaderPagesAndSelection)
{
    const Geometry g = Small();
    const BadLists bad = {{{}, {3}, {13}, {2, 3}}};
    for (const Geometry& geo : {g, Small16()}) {
        SchemeHarness h(Case(geo.word_bits == 16 ? "bus16" : "bus8", geo, kImageBlocks, bad));
        // Image block 2 is an empty UBI block: page 0 erased.
        SetImage(h, kParts, 2, {2}, 6);
        h.Run();
        const Bytes header = HeaderPage(geo);
        EXPECT_EQ(header[0], geo.word_bits == 16 ? 0x49 : 0x23);
        for (std::uint32_t b : {0u, 11u}) EXPECT_EQ(h.Host().BlockSelectGet(1, b), 0) << b;
        for (std::uint32_t b = 1; b <= 10; ++b) EXPECT_EQ(h.Host().BlockSelectGet(1, b), 1) << b;
        for (int lane = 0; lane < 4; ++lane) {
            const auto& lb = bad[static_cast<std::size_t>(lane)];
            // Image blocks on the good blocks of their extents, in order.
            for (std::uint32_t n = 0; n < 3; ++n)
                EXPECT_EQ(h.ProgrammedAt(lane, 1 + n), NthGood(lb, kParts[0], n)) << lane << " " << n;
            for (std::uint32_t n = 0; n < 2; ++n)
                EXPECT_EQ(h.ProgrammedAt(lane, 4 + n), NthGood(lb, kParts[1], n)) << lane << " " << n;
            // Blank blocks on the rest of the UBI extent, header page only.
            for (std::uint32_t j = 0; j < 5; ++j) {
                const std::int64_t phys = NthGood(lb, kParts[0], 3 + j);
                EXPECT_EQ(h.ProgrammedAt(lane, 6 + j), phys) << lane << " " << j;
                if (phys < 0) continue;
                EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, static_cast<std::uint32_t>(phys), 0),
                                               header), -1);
                EXPECT_TRUE(tabletest::Programmed(h, lane, static_cast<std::uint32_t>(phys), 1).empty());
            }
            // The erased UBI image block: the header page and nothing else.
            const std::uint32_t at2 = static_cast<std::uint32_t>(NthGood(lb, kParts[0], 1));
            EXPECT_EQ(tabletest::Programmed(h, lane, at2, 0), header) << lane;
            for (std::uint32_t p = 1; p < geo.pages_per_blk; ++p)
                EXPECT_TRUE(tabletest::Programmed(h, lane, at2, p).empty()) << lane << " " << p;
            // A UBI block with data and the plain partition: the image's pages.
            const std::uint32_t at1 = static_cast<std::uint32_t>(NthGood(lb, kParts[0], 0));
            EXPECT_EQ(tabletest::Programmed(h, lane, at1, 0), h.ImagePage(1, 0));
            EXPECT_EQ(tabletest::Programmed(h, lane, static_cast<std::uint32_t>(NthGood(lb, kParts[1], 0)), 1),
                      h.ImagePage(4, 1));
            // Block 0 and the tail go nowhere.
            EXPECT_EQ(h.ProgrammedAt(lane, 0), -1);
            EXPECT_EQ(h.ProgrammedAt(lane, 11), -1);
        }
        EXPECT_EQ(h.Translate(0)[0], 0xFFFFFFFFul);
        EXPECT_EQ(h.Translate(kImageBlocks + 5)[0], 0xFFFFFFFFul);
        EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
        schemetest::ExpectClean(h);
    }
}

// A UBI extent ending at the device's last block with a bad block inside:
// the blank block past the extent has no block, and nothing is raised.
TEST(VeldoUbi, ExtentAtTheDeviceEndWithABadBlock)
{
    const Geometry g = Small(16);
    SchemeHarness h(Case("end", g, 10, {{{14}, {}, {}, {}}}));
    SetImage(h, {{0, 2, 8, 8, true}}, 1, {}, 3);
    h.Run();
    EXPECT_EQ(h.ProgrammedAt(0, 3 + 5), -1);   // the last blank block
    EXPECT_EQ(h.ProgrammedAt(1, 3 + 5), 15);
    EXPECT_EQ(h.ProgrammedAt(0, 3 + 4), 15);
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    schemetest::ExpectClean(h);
}

// An image exactly as long as its blank blocks need is taken.
TEST(VeldoUbi, ExactImageIsTaken)
{
    SchemeHarness h(Case("exact", Small(), 11));
    SetImage(h, kParts, 2, {}, 6);
    h.Run();
    EXPECT_EQ(h.ProgrammedAt(0, 10), 9);
    schemetest::ExpectClean(h);
}

TEST(VeldoUbi, TooManyBadBlocksInAPartitionFailsTheLane)
{
    {
    // Partition 1's extent 12 .. 15 holds 2 image blocks: three bad blocks fail.
    SchemeHarness h(Case("full", Small(), kImageBlocks, {{{}, {12, 13, 14}, {}, {}}}));
    SetImage(h, kParts, 2, {}, 6);
    h.Run();
    skiptest::ExpectOnlyLaneFailed(h, 0x2, "Not enough blocks in partition 1 on SKT 3 \n");
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.Host().FailReports()[0].value, 1u);
    schemetest::ExpectClean(h);
    }
    // The only socket failing ends the job.
    SchemeHarness last(Case("last", Small(), kImageBlocks, {{{12, 13, 14}, {}, {}, {}}}, 0x1));
    SetImage(last, kParts, 2, {}, 6);
    last.Construct();
    last.Initialize();
    EXPECT_TRUE(last.Detect());
    schemetest::ExpectClean(last);
}

struct Refused {
    const char* name;
    std::vector<Part> parts;
    std::uint32_t count;
    std::uint32_t imageBlocks;
    const char* text;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class VeldoUbiRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(VeldoUbiRefused, RaisesItsText)
{
    const Refused& r = GetParam();
    SchemeHarness h(Case(r.name, Small(), r.imageBlocks));
    SetImage(h, r.parts, r.count, {}, 1);
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, r.text);
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, VeldoUbiRefused,
    ::testing::Values(
        Refused{"no_partitions", {}, 0, 12, "Image Error: Number of Partitions set to 0."},
        Refused{"sixteen", {{0, 1, 2, 2, false}}, 16, 12, "Image Error: Number of Partitions 16 exceeds 15."},
        Refused{"lsize_over_psize", {{0, 3, 2, 2, false}}, 1, 12,
                "Image Error: Partition 0 holds more blocks than its extent."},
        Refused{"past_device", {{0, 1, 38, 4, false}}, 1, 12, "Image Error: Partition 0 extends past the device."},
        Refused{"overlap", {{0, 1, 2, 4, false}, {1, 1, 5, 4, false}}, 2, 12,
                "Image Error: Partition 1 overlaps partition 0 on the device."},
        Refused{"gap_in_image", {{0, 1, 2, 4, false}, {2, 1, 8, 4, false}}, 2, 12,
                "Image Error: Partition 1 does not follow partition 0 in the image."},
        Refused{"first_not_at_zero", {{1, 1, 2, 4, false}}, 1, 12,
                "Image Error: Partition 0 does not start at image block 0."},
        Refused{"after_empty", {{0, 1, 2, 4, false}, {1, 0, 8, 4, false}, {1, 1, 12, 4, false}}, 3, 12,
                "Image Error: Partition 2 follows an empty partition."},
        Refused{"past_image", {{0, 12, 2, 14, false}}, 1, 12, "Image Error: Partition 0 extends past the image."},
        // One blank block more than the image has room for.
        Refused{"blanks_past_image", kParts, 2, 10,
                "Image Error: Blank blocks of partition 0 extend past the image."}),
    [](const ::testing::TestParamInfo<Refused>& i) { return i.param.name; });

TEST(VeldoUbi, RandomBadBlocksKeepTheInvariants)
{
    schemetest::SchemeCase base = Case("random", Small(), kImageBlocks);
    tabletest::RandomInvariants("random", base, 12, [](SchemeHarness& h) { SetImage(h, kParts, 2, {3}, 6); });
    schemetest::SchemeCase b16 = Case("random16", Small16(), kImageBlocks);
    tabletest::RandomInvariants("random16", b16, 6, [](SchemeHarness& h) { SetImage(h, kParts, 2, {}, 6); });
}

}  // namespace
