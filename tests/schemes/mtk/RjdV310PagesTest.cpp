// The pages of the V310 layout byte for byte: the interleaved sector
// layout, the table pages each socket gets with the 4-bit BCH code on
// every sector, the FS mapping-table pages and the re-mark page.
#include "RjdV310TestUtil.h"

namespace v310test {
namespace {

const Geometry kG{32, 4, 4096, 224, 8, 4};

void ExpectGenerated(SchemeHarness& h, int lane, unsigned long block, unsigned long page, const Bytes& built)
{
    const Handed got = Get(h, lane, block, page);
    EXPECT_TRUE(got.perSocket) << "block " << block << " page " << page;
    EXPECT_EQ(tabletest::FirstDiff(got.bytes, Generated(built, h.Case().geo)), -1)
        << "lane " << lane << " block " << block << " page " << page;
}

void ExpectImagePage(SchemeHarness& h, unsigned long block, unsigned long page)
{
    const Handed got = Get(h, 0, block, page);
    EXPECT_FALSE(got.perSocket) << "block " << block << " page " << page;
    EXPECT_EQ(tabletest::FirstDiff(got.bytes, Interleave(h.ImagePage(block, page), h.Case().geo)), -1)
        << "block " << block << " page " << page;
}

class V310Shapes : public ::testing::TestWithParam<Shape> {};

// Without bad blocks (B pages per block): boot area 0 on block 0, boot
// area 1 on positions 1 and 2 (pages B ... 3B), image 0 on positions 3
// and 4 (its end 5B - 1), image 1 from page 5B to 8B - 1, image 2 from 8B
// to 10B - 1.
TEST_P(V310Shapes, TablePagesOfTheStandardLayout)
{
    const Geometry g = GetParam().g;
    const std::uint32_t B = g.pages_per_blk;
    SchemeHarness h(MakeV310Case(GetParam().name, g));
    Map(h, Standard(g));
    for (int lane = 0; lane < 4; ++lane) {
        Bytes brlyt = h.ImagePage(1, 1);
        PutV(brlyt, g, 12, B);
        PutV(brlyt, g, 16, 3 * B);
        PutV(brlyt, g, 28, B);
        PutV(brlyt, g, 32, 3 * B);
        ExpectGenerated(h, lane, 1, 1, brlyt);
        // The CBR page: only the earlier of the builders writes it.
        Bytes cbr = h.ImagePage(4, 0);
        PutV(cbr, g, 64, 3);
        ExpectGenerated(h, lane, 4, 0, cbr);
        Bytes list = h.ImagePage(4, 2);
        PutV(list, g, 20, 2);
        PutV(list, g, 24, 3);
        PutV(list, g, 28, 4);
        PutV(list, g, 52, 5 * B);
        PutV(list, g, 56, 8 * B - 1);
        PutV(list, g, 68, 8 * B);
        PutV(list, g, 72, 10 * B - 1);
        ExpectGenerated(h, lane, 4, 2, list);
        // Image 1's block list: positions of logical 7, 8 and 9.
        Bytes blocks = h.ImagePage(6, 0);
        PutV(blocks, g, 0, 6);
        PutV(blocks, g, 4, 7);
        PutV(blocks, g, 8, 8);
        ExpectGenerated(h, lane, 6, 0, blocks);
    }
    ExpectImagePage(h, 1, 0);
    ExpectImagePage(h, 6, 1);
    ExpectImagePage(h, 9, 0);
}

// The re-mark page: the text from byte 0, the BI at 512-513 (low byte
// first on 8 bits; on 16 bits the device word, the text swapped in pairs);
// the dummy's other pages erased.
TEST_P(V310Shapes, RemarkPageOnTheDummyBlock)
{
    const Geometry g = GetParam().g;
    SchemeHarness h(MakeV310Case(GetParam().name, g));
    Map(h, Standard(g));
    const std::string text = "REMARKED BLOCK";
    Bytes want(g.PageBytes(), 0xFF);
    for (std::size_t i = 0; i < text.size(); ++i) want[g.word_bits == 16 ? i ^ 1u : i] = static_cast<std::uint8_t>(text[i]);
    if (g.word_bits == 16) {
        want[512] = 0x12;
        want[513] = 0x34;
    } else {
        want[512] = 0x34;
        want[513] = 0x12;
    }
    EXPECT_EQ(tabletest::FirstDiff(Get(h, 0, 0, 0).bytes, want), -1);
    EXPECT_EQ(tabletest::FirstDiff(Get(h, 0, 0, 1).bytes, Bytes(g.PageBytes(), 0xFF)), -1);
    EXPECT_EQ(tabletest::FirstDiff(Get(h, 0, 0, g.pages_per_blk - 1).bytes, Bytes(g.PageBytes(), 0xFF)), -1);
}

INSTANTIATE_TEST_SUITE_P(V310, V310Shapes, ::testing::ValuesIn(kShapes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(V310Pages, EachSocketsTablesNameItsOwnBlocks)
{
    // Lane 1: block 4 (image 0's second home) is bad and replaced by 5:
    // image 0 ends on page 23, images 1 and 2 move one block up.
    SchemeHarness h(MakeV310Case("lanes", kG, {{{}, {4}, {}, {}}}));
    Map(h, Standard(kG));
    struct Want {
        std::uint32_t image0End, first1, end1, first2, end2;
        std::uint32_t space1[3], space2[3], list[3];
    };
    const Want want[2] = {{4, 20, 31, 32, 39, {5, 7, 7}, {8, 9, 9}, {6, 7, 8}},
                          {5, 24, 35, 36, 43, {6, 8, 8}, {9, 10, 10}, {7, 8, 9}}};
    for (int lane = 0; lane < 2; ++lane) {
        const Want& w = want[lane];
        Bytes list = h.ImagePage(4, 2);
        PutV(list, kG, 20, 2);
        PutV(list, kG, 24, 3);
        PutV(list, kG, 28, w.image0End);
        PutV(list, kG, 52, w.first1);
        PutV(list, kG, 56, w.end1);
        PutV(list, kG, 68, w.first2);
        PutV(list, kG, 72, w.end2);
        ExpectGenerated(h, lane, 4, 2, list);
        Bytes space = h.ImagePage(4, 3);
        for (int k = 0; k < 3; ++k) {
            PutV(space, kG, 4 * (2 + k), w.space1[k]);
            PutV(space, kG, 4 * (5 + k), w.space2[k]);
        }
        for (int k = 32; k < 36; ++k) PutV(space, kG, 4u * k, 0xFFFFFFFFu);
        rjdtest::PutSpaceSum(space);
        ExpectGenerated(h, lane, 4, 3, space);
        Bytes blocks = h.ImagePage(6, 0);
        for (int k = 0; k < 3; ++k) PutV(blocks, kG, 4u * k, w.list[k]);
        ExpectGenerated(h, lane, 6, 0, blocks);
    }
}

// A boot area without blocks starts where the areas before it end (its
// start block has no position of its own); one boot area alone: boot
// area 1 would start at its end.
TEST(V310Pages, BrlytOfEmptyAndSingleBootAreas)
{
    {
        ImFile f = Standard(kG);
        f.boot = {{1, 1}, {20, 0}, {2, 2}};
        SchemeHarness h(MakeV310Case("empty", kG));
        Map(h, f);
        EXPECT_TRUE(h.Host().FailReports().empty());
        Bytes brlyt = h.ImagePage(1, 1);
        PutV(brlyt, kG, 12, 4);
        PutV(brlyt, kG, 16, 12);
        PutV(brlyt, kG, 28, 4);
        PutV(brlyt, kG, 32, 4);
        PutV(brlyt, kG, 48, 4);
        PutV(brlyt, kG, 52, 12);
        ExpectGenerated(h, 0, 1, 1, brlyt);
        EXPECT_EQ(Phys(h, 0, 4), 3u);
    }
    ImFile f = Standard(kG);
    f.boot = {{1, 1}};
    SchemeHarness h(MakeV310Case("single", kG));
    Map(h, f);
    Bytes brlyt = h.ImagePage(1, 1);
    PutV(brlyt, kG, 12, 4);
    PutV(brlyt, kG, 16, 4);
    ExpectGenerated(h, 0, 1, 1, brlyt);
}

// 25 code images of one block from logical 4: image m has the entry
// (3 + m, 3 + m, 3 + m); images 21 to 24 have none.
TEST(V310Pages, SpacePageHoldsTwentyImages)
{
    const Geometry g{64, 4, 4096, 224, 8, 4};
    ImFile f = Standard(g);
    f.images.clear();
    for (std::uint32_t i = 0; i < 25; ++i) f.images.push_back({4 + i, 1});
    SchemeHarness h(MakeV310Case("space", g));
    Map(h, f);
    Bytes space = h.ImagePage(4, 3);
    for (std::uint32_t m = 1; m <= 20; ++m) {
        const std::uint32_t w = m <= 10 ? 2 + 3 * (m - 1) : 6 + 3 * (m - 1);
        for (std::uint32_t k = 0; k < 3; ++k) PutV(space, g, 4 * (w + k), 3 + m);
    }
    for (int k = 32; k < 36; ++k) PutV(space, g, 4u * k, 0xFFFFFFFFu);
    rjdtest::PutSpaceSum(space);
    ExpectGenerated(h, 0, 4, 3, space);
}

// A U-image before a B-image last: their first and last used blocks in
// words 32 to 35, no entries of their own, the B-image not on the list.
TEST(V310Pages, UImageAndBImageWords)
{
    ImFile f = Standard(kG);
    f.images = {{4, 2}, {6, 3, 0x10}, {9, 2, 0x80}};
    SchemeHarness h(MakeV310Case("u and b", kG));
    Map(h, f);
    Bytes space = h.ImagePage(4, 3);
    const std::uint32_t words[4] = {5, 7, 8, 9};
    for (int k = 0; k < 4; ++k) PutV(space, kG, 4u * (32 + k), words[k]);
    rjdtest::PutSpaceSum(space);
    ExpectGenerated(h, 0, 4, 3, space);
    Bytes list = h.ImagePage(4, 2);
    PutV(list, kG, 20, 2);
    PutV(list, kG, 24, 3);
    PutV(list, kG, 28, 4);
    ExpectGenerated(h, 0, 4, 2, list);
}

// 1024 blocks with a list on 4096-byte pages: page 0 lists them all (the
// positions of the blocks after the first, and one past the image), page
// 1 is the image's.
TEST(V310Pages, BlockListOf1024Blocks)
{
    const Geometry g{1040, 2, 4096, 224, 8, 4};
    ImFile f;
    f.boot = {{1, 1}};
    f.images = {{2, 1}, {3, 1024, 0x01}};
    f.phyBlkIdx = Identity(g.dev_blocks);
    SchemeHarness h(MakeV310Case("1024", g));
    Map(h, f);
    Bytes list = h.ImagePage(3, 0);
    for (std::uint32_t k = 0; k < 1023; ++k) PutV(list, g, 4 * k, 3 + k);
    PutV(list, g, 4 * 1023, 0xFFFFFFFFu);
    ExpectGenerated(h, 0, 3, 0, list);
    ExpectImagePage(h, 3, 1);
}

TEST(V310Pages, FlagListPage1StartsTheListOnPage1)
{
    ImFile f = Standard(kG);
    f.images[1].flags = 0x01 | 0x20;
    SchemeHarness h(MakeV310Case("page 1", kG));
    Map(h, f);
    ExpectImagePage(h, 6, 0);
    Bytes blocks = h.ImagePage(6, 1);
    for (std::uint32_t k = 0; k < 3; ++k) PutV(blocks, kG, 4 * k, 6 + k);
    ExpectGenerated(h, 0, 6, 1, blocks);
}

// 4320 bytes: eight sectors of 512 main and 16 spare bytes, then 96 bytes
// 0xFF; the image's spare bytes 128 to 223 are not programmed.
TEST(V310Pages, DataPagesInTheInterleavedLayout)
{
    const Geometry g = Geometry::ThisPart(24, 4);
    SchemeHarness h(MakeV310Case("layout", g));
    Map(h, Standard(g));
    const Bytes image = h.ImagePage(5, 1);
    const Handed got = Get(h, 0, 5, 1);
    EXPECT_FALSE(got.perSocket);
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(Bytes(got.bytes.begin() + 528 * k, got.bytes.begin() + 528 * k + 512),
                  Bytes(image.begin() + 512 * k, image.begin() + 512 * k + 512)) << "sector " << k;
        EXPECT_EQ(Bytes(got.bytes.begin() + 528 * k + 512, got.bytes.begin() + 528 * k + 528),
                  Bytes(image.begin() + 4096 + 16 * k, image.begin() + 4096 + 16 * k + 16)) << "sector " << k;
    }
    EXPECT_EQ(Bytes(got.bytes.begin() + 4224, got.bytes.end()), Bytes(96, 0xFF));
}

// The code of a generated page: parity in bytes 520 to 525 and the low
// nibble of 526 of each sector; the high nibble of 526 and byte 527 are
// the sector's own.
TEST(V310Pages, SectorCodesLeaveTheirNeighboursAlone)
{
    const Geometry g = Geometry::ThisPart(24, 4);
    SchemeHarness h(MakeV310Case("codes", g));
    Map(h, Standard(g));
    Bytes cbr = h.ImagePage(4, 0);
    PutV(cbr, g, 64, 3);
    const Bytes plain = Interleave(cbr, g);
    const Handed got = Get(h, 0, 4, 0);
    for (std::size_t k = 0; k < 8; ++k) {
        Bytes sector(plain.begin() + 528 * k, plain.begin() + 528 * k + 528);
        RefBch(sector.data());
        EXPECT_EQ(Bytes(got.bytes.begin() + 528 * k, got.bytes.begin() + 528 * k + 528), sector) << "sector " << k;
        EXPECT_EQ(got.bytes[528 * k + 526] & 0xF0, plain[528 * k + 526] & 0xF0);
        EXPECT_EQ(got.bytes[528 * k + 527], plain[528 * k + 527]);
    }
}

// One FS region (descriptor 12, mapping table on 13, data 14 and 15).
ImFile WithFs()
{
    ImFile f = Standard(kG);
    f.images.push_back({12, 4, 0x04});
    f.regions = {{12, {1, 2, 2, 2, 512, {Entry(20, 0), Entry(21, 1), Entry(22, 1), Entry(23, 0), Entry(24, 1),
                                            Entry(25, 0), Entry(26, 0), Entry(27, 0)}}}};
    return f;
}

// Lane 0's group-0 home 20 is bad: reserve entry 3 (ordinal 3 / 2 = 1)
// takes it; the ordinal at table offset 0 and the use count 2 at 496 show
// in lane 0's mapping-table page only. The other sockets get their own
// image page, not lane 0's table.
TEST(V310Pages, ChangedMappingTableOnlyOnItsSocket)
{
    SchemeHarness h(MakeV310Case("fs", kG, {{{20}, {}, {}, {}}}));
    Map(h, WithFs());
    Bytes table = h.ImagePage(13, 0);
    PutV16(table, kG, 0, 1);
    PutV16(table, kG, 496, 2);
    ExpectGenerated(h, 0, 13, 0, table);
    for (int lane = 1; lane < 4; ++lane) {
        const Handed got = Get(h, lane, 13, 0);
        EXPECT_TRUE(got.perSocket);
        EXPECT_EQ(tabletest::FirstDiff(got.bytes, Interleave(h.ImagePage(13, 0), kG)), -1) << "lane " << lane;
    }
    ExpectImagePage(h, 13, 1);   // the table's 512 bytes fill page 0 only
    // New devices: the previous devices' changed tables are gone.
    h.Scheme()->NewDevicesNotify();
    ExpectImagePage(h, 13, 0);
}

TEST(V310Pages, UnchangedMappingTableIsTheImages)
{
    SchemeHarness h(MakeV310Case("fs", kG, {{{26}, {}, {}, {}}}));
    Map(h, WithFs());
    ExpectImagePage(h, 13, 0);
}

// On 16 bits the mapping table's values are device words.
TEST(V310Pages, MappingTableWordsOnSixteenBits)
{
    const Geometry g = Geometry::Bus16(32, 4);
    ImFile f = Standard(g);
    f.images.push_back({12, 4, 0x04});
    f.regions = {{12, {1, 2, 2, 2, 512, {Entry(20, 0), Entry(21, 1), Entry(22, 1), Entry(23, 0), Entry(24, 1),
                                            Entry(25, 0)}}}};
    SchemeHarness h(MakeV310Case("fs16", g, {{{}, {21}, {}, {}}}));
    Map(h, f);
    Bytes table = h.ImagePage(13, 0);
    PutV16(table, g, 2, 1);
    PutV16(table, g, 498, 2);
    ExpectGenerated(h, 1, 13, 0, table);
}

TEST(V310Pages, RemarkSettingsPerJob)
{
    {
        SchemeHarness h(MakeV310Case("set", kG));
        h.Host().SetStringSetting("MTK: Rmark pattern", "BAD");
        h.Host().SetSetting("MTK: Rmark pattern BI", 0x5AA5);
        Map(h, Standard(kG));
        Bytes want(kG.PageBytes(), 0xFF);
        want[0] = 'B';
        want[1] = 'A';
        want[2] = 'D';
        want[512] = 0xA5;
        want[513] = 0x5A;
        EXPECT_EQ(tabletest::FirstDiff(Get(h, 0, 0, 0).bytes, want), -1);
    }
    // The next job without the setting starts from 0x1234 again.
    SchemeHarness h(MakeV310Case("default", kG));
    Map(h, Standard(kG));
    const Bytes got = Get(h, 0, 0, 0).bytes;
    EXPECT_EQ(got[512], 0x34);
    EXPECT_EQ(got[513], 0x12);
}

TEST(V310Pages, RemarkTextLongerThan512BytesIsRefused)
{
    {
        SchemeHarness h(MakeV310Case("512", kG));
        h.Host().SetStringSetting("MTK: Rmark pattern", std::string(512, 'R'));
        Map(h, Standard(kG));
        const Bytes got = Get(h, 0, 0, 0).bytes;
        EXPECT_EQ(got[511], 'R');
        EXPECT_EQ(got[512], 0x34);
    }
    SchemeHarness h(MakeV310Case("513", kG));
    h.Host().SetStringSetting("MTK: Rmark pattern", std::string(513, 'R'));
    WriteImage(h, Standard(kG));
    h.Construct();
    const sim::HostError e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Unexpected setting for MTK: Rmark pattern");
}

}  // namespace
}  // namespace v310test
