// "Generic MPF NFC_IMX_ECC & BBT" (and its "Generic MPF IMX27 BBT" entry)
// through the scheme harness: the pre-programmed table page byte for byte
// (codes from the bit-serial references), the table block on the last
// partition's highest good block, the table read back from the last four
// blocks, the partition checks and the mark arrays.
#include <gtest/gtest.h>

#include <random>

#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "ImxTablePage.h"
#include "DtorLines.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

// On a device of 64 blocks the last partition reaches the device's end. Its data takes 40 to 49,
// so 50 to 63 are reserve, from which the table block is taken.
const std::vector<Part> kParts = {{1, 30, 20}, {40, 63, 10}};

SchemeCase ImxCase(std::string name, Geometry g, std::vector<Part> parts, BadLists bad = {}, unsigned lanes = 0xF,
                   std::uint32_t img = 0)
{
    return PartCase(std::move(name), kImx, g, img, QmpSettings(parts), std::move(bad), lanes);
}

// The cast is unchecked, so use it only on a harness built with this scheme's id and after
// Construct has made the scheme.
BBMgr_GMPF_NFC_IMX_ECC_BBT& Imx(SchemeHarness& h) { return static_cast<BBMgr_GMPF_NFC_IMX_ECC_BBT&>(*h.Scheme()); }

std::vector<std::uint8_t> Erased(const Geometry& g) { return std::vector<std::uint8_t>(g.PageBytes(), 0xFF); }

// Each lane's table, pre-programmed on its table block before the data:
// the cells of its own bad blocks over the template, the rest of that
// block the image's; partition 1 skip-mapped, the last one one to one
// with no data on its bad blocks.
TEST(Imx, PreProgrammedTableAndLayout)
{
    const Geometry g = Geometry::LargePage2k(64, 8);
    // Lane 0's bad block is in the skip-mapped partition, lane 1's among the last partition's
    // data, and lane 2's on the two highest blocks, which pushes its table down to 61.
    const BadLists bad = {{{5}, {45}, {62, 63}, {}}};
    SchemeHarness h(ImxCase("table", g, kParts, bad, 0xF, 64));
    // The template has to be in the image before the run, since programming refuses an image
    // without it, as the next test shows. The image is given all 64 blocks so that its last block
    // exists.
    PutImxTemplate(h.Host(), g);
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    ASSERT_EQ(h.PreProgrammedBlocks().size(), 1u);
    EXPECT_EQ(h.PreProgrammedBlocks()[0].block, 63u);
    // One logical block, 63, goes to a different physical block on each lane. The log numbers
    // sockets the other way round, as 4 minus the lane: lane 2 is socket 2 here, while lane 1 is
    // socket 3 in the test of the table block.
    EXPECT_EQ(h.PreProgrammedBlocks()[0].phys, (std::array<unsigned long, 4>{63, 63, 61, 63}));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Mapped socket: 2  BB/PP-table blocks to: 61 "));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 63 "));
    const std::uint32_t target[4] = {63, 63, 61, 63};
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_EQ(h.DevicePage(lane, target[lane], 0), ExpectedImxTablePage(g, h.ImagePage(63, 0), bad[lane]))
            << "lane " << lane;
        for (std::uint32_t p = 1; p < g.pages_per_blk; ++p)
            ASSERT_EQ(h.DevicePage(lane, target[lane], p), h.ImagePage(63, p)) << "lane " << lane << " page " << p;
        // Logical 1 to 20 are the first partition's data. On lane 0 bad block 5 moves logical 5 to
        // 6 and all later ones up by one, so logical 20 lands on 21.
        for (std::uint32_t k = 1; k < 21; ++k)
            ASSERT_EQ(h.ProgrammedAt(lane, k), skiptest::NthGoodFrom(bad[lane], 1, k - 1)) << lane << " " << k;
        for (std::uint32_t k = 40; k < 50; ++k) {
            // Nothing moves in the last partition: a bad data block is left out, shown as -1, and
            // its neighbours keep their own numbers. On lane 1 block 45 is missing while 46 still
            // goes to 46.
            const bool isBad = skiptest::Contains(bad[lane], k);
            ASSERT_EQ(h.ProgrammedAt(lane, k), isBad ? -1 : static_cast<std::int64_t>(k)) << lane << " " << k;
        }
    }
    // The simulated device may hold no entry for an untouched block, or an entry without pages;
    // both mean that nothing was programmed.
    const auto b45 = h.Device(1).blocks.find(45);
    EXPECT_TRUE(b45 == h.Device(1).blocks.end() || b45->second.pages.empty())
        << "a bad block of the last partition gets no data";
    // Bytes Q ... Q+10 as the layout draws them (Q = 512 here): the tag.
    const auto page = h.DevicePage(3, 63, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 512, page.begin() + 518), kImxTag);
    // A byte holds four blocks of two bits, lowest block first. Block 5 is in byte 5 / 4 = 1 at
    // bits 2 and 3, and clearing them turns 0xFF into 0xF3.
    EXPECT_EQ(h.DevicePage(0, 63, 0)[1], 0xF3) << "bad block 5";
    schemetest::ExpectClean(h);
}

TEST(Imx, ImageWithoutTemplateRefused)
{
    // The harness's own image is left as it is. Initialize and Detect still pass, because the
    // template is first looked for when programming starts.
    SchemeHarness h(ImxCase("no-template", Geometry::LargePage2k(64), kParts, {}, 0xF, 64));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Program(); });
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "Bbt0 Signature not found in image.bin");
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "BB-TABLE not found in image.bin - 0"));
    schemetest::ExpectClean(h);
}

// Tables read back from page 0 of the last four blocks ("bad block
// detection" 2: a device without one would be scanned for marks).
class ImxReadBack : public ::testing::Test {
protected:
    const Geometry g = Geometry::LargePage2k(64, 8);
    std::vector<std::uint8_t> Table(std::vector<std::uint32_t> bad)
    {
        // The table is laid over an erased page, as no image template matters for reading back.
        return ExpectedImxTablePage(g, Erased(g), bad);
    }
    SchemeCase Case(std::string name)
    {
        SchemeCase c = ImxCase(std::move(name), g, kParts);
        c.settings.push_back({"bad block detection", 2});
        return c;
    }
};

TEST_F(ImxReadBack, CellsZeroZeroOnlyAreBad)
{
    SchemeHarness h(Case("cells"));
    std::vector<std::uint8_t> t = Table({11, 63});
    // Block 7 has the top two bits of byte 1 and block 9 has bits 2 and 3 of byte 2. With one bit
    // still set in each pair, neither may count as bad.
    t[1] = static_cast<std::uint8_t>((t[1] & ~0xC0) | 0x40);  // block 7: 01
    t[2] = static_cast<std::uint8_t>((t[2] & ~0x0C) | 0x08);  // block 9: 10
    // The tables sit on block 62, one of the last four blocks that are searched, and not on the
    // highest, so the search must go through the blocks. Only lane 0 gets the altered table.
    for (int lane = 0; lane < 4; ++lane) h.SetDevicePage(lane, 62, 0, lane == 0 ? t : Table({}));
    h.Construct();
    h.Initialize();
    ASSERT_EQ(h.MarkStyle(), BadBlockMgr::BBMARK_TABLE);
    EXPECT_FALSE(h.Detect());
    // The power-up table has one entry per block with one bit per lane, so lane 0's bad blocks
    // show as 0x1.
    std::vector<unsigned char> want(64, 0);
    want[11] = 0x1;
    want[63] = 0x1;  // another block's table lists it
    EXPECT_EQ(h.PowerUpTable(), want);
    EXPECT_TRUE(h.Host().FailReports().empty());
    schemetest::ExpectClean(h);
}

TEST_F(ImxReadBack, LanesWithoutTableBesideLanesWithOneFail)
{
    SchemeHarness h(Case("mixed"));
    // Lanes 0 and 1 carry a table and lanes 2 and 3 stay erased. The presence of tables on some
    // lanes is what makes the others fail; their masks are 4 << 0 = 0x4 and 4 << 1 = 0x8.
    h.SetDevicePage(0, 63, 0, Table({3}));
    h.SetDevicePage(1, 63, 0, Table({}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    ASSERT_EQ(h.Host().FailReports().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(h.Host().FailReports()[i].op, 6);
        EXPECT_EQ(h.Host().FailReports()[i].mask, 4u << i);
        EXPECT_EQ(h.Host().FailReports()[i].address, 0x4242u);
        EXPECT_EQ(h.Host().FailReports()[i].value, 1u);
    }
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Fresh and Reprogram devices are mixed 3"));
    // The two lanes with a table stay in the job, and lane 0's bad block 3 still reaches the
    // power-up table.
    EXPECT_EQ(h.Host().LanesInJob(), 0x3u);
    EXPECT_EQ(h.PowerUpTable()[3], 0x1);
    schemetest::ExpectClean(h);
}

// A table read once does not vouch for the next device in that socket.
TEST_F(ImxReadBack, FreshDeviceAfterReprogrammedOneFails)
{
    SchemeHarness h(Case("fresh-after"));
    for (int lane = 0; lane < 4; ++lane) h.SetDevicePage(lane, 63, 0, Table({}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_TRUE(h.Host().FailReports().empty());
    // Lane 2's page is erased between two Detect calls without a new Initialize. The second call
    // must read each device again; a result kept from the first would let the erased one through.
    h.SetDevicePage(2, 63, 0, Erased(g));
    EXPECT_FALSE(h.Detect());
    ASSERT_EQ(h.Host().FailReports().size(), 1u);
    EXPECT_EQ(h.Host().FailReports()[0].mask, 0x4u);
    EXPECT_EQ(h.Host().FailReports()[0].address, 0x4242u);
    schemetest::ExpectClean(h);
}

TEST_F(ImxReadBack, SignatureLineWithDebugMessages)
{
    SchemeCase c = Case("debug");
    // The harness takes its settings from the case, so the extra one is added before the harness
    // is built.
    c.settings.push_back({"Debug Messages in Eventlog", 2});
    SchemeHarness h(c);
    // Lane 0's table lists block 61, the very block it is stored on. That entry must be dropped,
    // or the table's own block would count as bad.
    h.SetDevicePage(0, 61, 0, Table({61}));
    for (int lane = 1; lane < 4; ++lane) h.SetDevicePage(lane, 61, 0, Table({}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    const auto& log = h.Host().JobLog();
    EXPECT_TRUE(skiptest::LogHas(log, "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 800"));
    // The index counts within the last four blocks, 60 to 63, so block 61 is index 1. Lane 0 is
    // named device 4 in this line and s:0 in the next one expected.
    EXPECT_TRUE(skiptest::LogHas(log, "BB-Signature found in device: 4  block: 61  index: 1"));
    EXPECT_TRUE(skiptest::LogHas(log, "BBmark found: s:0 b:61 i:1, Enabling Erase & Program for BBTABLE block."));
    EXPECT_TRUE(skiptest::LogHas(log, "Skt P StartB EndB Size BB"));
    EXPECT_TRUE(skiptest::LogHas(log, "  4 0    1   30   20    0"));
    EXPECT_EQ(h.PowerUpTable()[61], 0) << "a table does not list its own block";
    schemetest::ExpectClean(h);
}

// Last partition 1900 ... 2047 with 2046 and 2047 bad on a lane: its table
// goes to 2045.
TEST(Imx, TableBlockIsTheHighestGoodOfTheLastPartition)
{
    SchemeHarness h(ImxCase("top", Geometry::ThisPart(2048), {{1, 100, 50}, {1900, 2047, 100}},
                            {{{}, {2046, 2047}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    // TableBlock is asked after Detect, once the bad blocks are known. Lane 1 steps down past 2047
    // and 2046 to 2045.
    EXPECT_EQ(Imx(h).TableBlock(1), 2045u);
    EXPECT_EQ(Imx(h).TableBlock(0), 2047u);
    // The device's last logical block stands for the table and answers each lane's own table
    // block, while a data block such as 1950 stays the same on all lanes.
    EXPECT_EQ(h.Translate(2047), (std::array<unsigned long, 4>{2047, 2045, 2047, 2047}));
    EXPECT_EQ(h.Translate(1950), (std::array<unsigned long, 4>{1950, 1950, 1950, 1950}));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Mapped socket: 3  BB/PP-table blocks to: 2045 "));
    EXPECT_TRUE(h.Host().FailReports().empty());
    // 2048 is one past the last block and is refused with an error, not answered with kUnused.
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Translate(2048); });
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "Wrong Block # Passed In");
    schemetest::ExpectClean(h);
}

// End = Start for the last partition fails every socket; the last report
// ends the job.
TEST(Imx, LastPartitionOfOneBlockFailsEverySocket)
{
    SchemeHarness h(ImxCase("end-start", Geometry::LargePage2k(64), {{1, 10, 5}, {20, 20, 0}}, {{{3}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    // True means that no lane is left in the job. In the tests where at least one lane survives,
    // Detect answers false even though others failed.
    EXPECT_TRUE(h.Detect());
    ASSERT_EQ(h.Host().FailReports().size(), 4u);
    for (const auto& r : h.Host().FailReports()) {
        EXPECT_EQ(r.op, 6);
        EXPECT_EQ(r.value, 0x4444u);
        EXPECT_EQ(r.address, 0u);
    }
    // The count in brackets is for the named partition: lane 0's bad block 3 lies in partition 0,
    // so partition 1 shows 0.
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Too many bad (0) blocks in partition 1 on DUT4"));
    EXPECT_EQ(h.Host().LanesInJob(), 0u);
    schemetest::ExpectClean(h);
}

// With no good block left in the last partition's reserve the table
// would take a data block's place: that socket fails instead.
TEST(Imx, TableOnADataBlockFailsTheSocket)
{
    // The data takes 40 to 61 and leaves 62 and 63 as the reserve. Both are bad on lane 1, so its
    // highest good block is 61, the last data block. The socket fails, and its table block stays
    // kNoBlock instead of overwriting data.
    SchemeHarness h(ImxCase("clash", Geometry::LargePage2k(64), {{40, 63, 22}}, {{{}, {62, 63}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x2, "Not enough blocks in partition 0 on DUT3 \n");
    EXPECT_EQ(h.Host().FailReports()[0].value, 1u);
    EXPECT_EQ(Imx(h).TableBlock(1), PartitionCore::kNoBlock);
    schemetest::ExpectClean(h);
}

TEST(Imx, PartitionChecks)
{
    auto with = [](std::vector<Part> parts, std::vector<std::pair<std::string, unsigned long>> extra = {}) {
        Settings s = QmpSettings(parts);
        for (auto& e : extra) s.push_back(e);
        return s;
    };
    Settings secondOnly = QmpSettings({{1, 10, 5}, {20, 30, 5}});
    // The first two settings are partition 1's Start and End, so this relies on the order in which
    // QmpSettings lists them. A used partition behind an unused first one is reported as an
    // overlap.
    secondOnly[0].second = kUnused;  // partition 1 Start
    secondOnly[1].second = kUnused;  // partition 1 End
    // The overlap case shares just block 10, as End is part of the partition. Offset 63 is refused
    // because the last of the 64 mark entries holds the end code, which a marker there would
    // replace.
    const InitErrorCase cases[] = {
        {"second-without-first", kImx, secondOnly, "Partition overlap."},
        {"overlap", kImx, with({{1, 10, 5}, {10, 30, 5}}), "Partition overlap."},
        {"start-after-end", kImx, with({{20, 10, 5}}), "Partition Start address exceeds end address."},
        {"end-is-n", kImx, with({{1000, 2048, 5}}), "Partition End Address exceeds device size."},
        {"length-past-end", kImx, with({{1, 10, 20}}), "QMP Partition 1 Length exceeds the partition."},
        {"marker-offset", kImx,
         with({{1, 10, 5}}, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}),
         "Unexpected setting for Bad Block Marker Offset"},
    };
    for (const auto& ec : cases) ExpectInitError(ec);
}

// The 64-entry mark arrays, by bus width and page.
TEST(Imx, MarkArrays)
{
    struct MarkCase {
        const char* name;
        Geometry g;
        std::vector<std::pair<std::string, unsigned long>> extra;
        std::vector<std::pair<std::size_t, unsigned short>> set;
    };
    // An extra offset adds an entry and keeps the default one: offset 10 gives code 3 at both 0
    // and 10. On the 16-bit bus the default code is 1, and the mask setting changes it to 3 at
    // entry 0 as well as at the added entry 7.
    const MarkCase cases[] = {
        {"x8-2k", Geometry::LargePage2k(64), {}, {{0, 3}}},
        {"x8-512", Geometry::SmallPage512(64), {}, {{5, 3}}},
        {"x8-2k-offset", Geometry::LargePage2k(64), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 10}},
         {{0, 3}, {10, 3}}},
        {"x16", Geometry::Bus16(64), {}, {{0, 1}}},
        {"x16-mask-low", Geometry::Bus16(64),
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {7, 3}}},
    };
    for (const MarkCase& mc : cases) {
        Settings s = QmpSettings({{1, 10, 5}});
        for (auto& e : mc.extra) s.push_back(e);
        SchemeHarness h(PartCase(mc.name, kImx, mc.g, 0, s));
        h.Construct();
        h.Initialize();
        ASSERT_TRUE(h.Scheme()->HasSpecialBBmark());
        const unsigned short* marks = h.Scheme()->GetSpecialBBmark();
        // The expected array is zero except for the end code 15 at entry 63 and the entries the
        // case lists, so a stray mark anywhere also fails.
        std::vector<unsigned short> want(64, 0);
        want[63] = 15;
        for (auto [at, code] : mc.set) want[at] = code;
        EXPECT_EQ(std::vector<unsigned short>(marks, marks + 64), want) << mc.name;
        schemetest::ExpectClean(h);
    }
}

TEST(Imx, Imx27EntryBuildsTheSameScheme)
{
    SchemeHarness h(PartCase("imx27", kImx27, Geometry::LargePage2k(64), 0, QmpSettings({{1, 10, 5}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Scheme()->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    EXPECT_EQ(h.Scheme()->GetNumBlocksPreProg(), 1);
    // C++ runs the most derived destructor first, so these lines show both the class built for
    // this id and its chain of bases. It comes last because the scheme is gone afterwards.
    EXPECT_EQ(DtorLinesOnFinish(h), (std::vector<std::string>{"BBMgr_GMPF_NFC_IMX_ECC_BBT: dtor", "BBMgr_Qualcomm: dtor",
                                               "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

// Random bad blocks on this part and on 2048 + 64: the harness's
// invariants and each left socket's table.
TEST(Imx, RandomBadBlocks)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // A fixed seed for each round lets a failure be repeated from the seed in its message. Odd
        // and even seeds switch between the two page sizes.
        std::mt19937 rng(seed);
        const Geometry g = seed % 2 ? Geometry::ThisPart(48, 6) : Geometry::LargePage2k(48, 6);
        BadLists bad;
        for (auto& lane : bad) lane = schemetest::RandomBlocks(rng, 1, 48, rng() % 7);
        // Each lane is asked for zero to six bad blocks. The first partition has 20 blocks for 12
        // of data, and the last has a reserve of 12, from 36 to 47, so six bad blocks can use up
        // neither.
        const std::vector<Part> parts = {{1, 20, 12}, {24, 47, 12}};
        SchemeHarness h(ImxCase("random-seed" + std::to_string(seed), g, parts, bad, 0xF, 48));
        PutImxTemplate(h.Host(), g);
        h.Run();
        for (int lane = 0; lane < 4; ++lane) {
            // A lane that has dropped out of the job has no table to compare.
            if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
            const std::uint32_t t = Imx(h).TableBlock(lane);
            ASSERT_NE(t, PartitionCore::kNoBlock) << "seed " << seed;
            EXPECT_EQ(h.DevicePage(lane, t, 0), ExpectedImxTablePage(g, h.ImagePage(47, 0), bad[lane]))
                << "seed " << seed << " lane " << lane;
        }
        schemetest::ExpectClean(h);
    }
}

}  // namespace
