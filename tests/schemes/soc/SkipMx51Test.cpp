// "Skip_MX51": the table page of each lane byte for byte (block fields,
// the fixed header words, the BCH-8 parity of chunks 0 and 1), the "BADT"
// page of the block the records name, the selection, the reserve start
// kept off the first boot block, the mark array and mark offset, the
// refused tables, geometries and allocations, and random invariants.
#include <gtest/gtest.h>

#include "CodeTestUtil.h"
#include "ImxBootTestUtil.h"
#include "OseSim.h"

namespace {

using namespace imxboot;
using skiptest::BadLists;

// N = 32, B = 8: data 0 .. 19, reserve 20 .. 27 (20 .. 23 mapped), boot 28 .. 31.
const Geometry kGeo = Mx51Geometry(32, 8);

const std::string kUnit = "bbm\\BBMgr_Skip_MX51";

// Hides the four-argument helper of the same name in imxboot, so the call inside has to stay
// qualified.
SchemeCase WholeImage(std::string name, Geometry g, BadLists bad = {})
{
    return imxboot::WholeImage(kMx51, std::move(name), g, std::move(bad));
}

// Reads the host's image at the moment of the call, so a test calls it after PrepareTable and
// TagPage have had their turn.
Bytes LaneTable(SchemeHarness& h, const Records& r, const std::vector<std::uint32_t>& bad)
{
    return Mx51LaneTable(h.Host().Image(), h.Case().geo, r, bad);
}

// `block` is a logical block, as in the image, while `bad` holds one lane's physical blocks.
Bytes BadtPage(SchemeHarness& h, std::uint32_t block, const std::vector<std::uint32_t>& bad)
{
    return Mx51BadtPage(h.ImagePage(block, 0), bad);
}

TEST(Mx51Table, EachLanesPagesByteForByte)
{
    // Lane 3 uses up all B = 8 spare blocks: logical 19 lands on 26 and the boot blocks take 31,
    // 29, 28 and 27, so data and boot blocks meet without a gap.
    const BadLists bad = {{{}, {2, 7, 29}, {31}, {1, 3, 9, 11, 13, 15, 17, 30}}};
    SchemeHarness h(WholeImage("lanes", kGeo, bad));
    // The last used record names block 6: its page 0 is the "BADT" page.
    const Records r = Used({20, 23, 25, 31, 28, 6});
    PrepareTable(h, kMx51Shape, r);
    // Lanes that list bad blocks need this tag in page 0 of the block the records name. Without it
    // they drop out of the job, as WrongSignatureFailsEachListingLaneOnce shows.
    TagPage(h, 6, "BADT");
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);
    EXPECT_TRUE(h.Host().FailReports().empty());

    std::array<Bytes, 4> tables;
    for (int lane = 0; lane < 4; ++lane) tables[lane] = LaneTable(h, r, bad[lane]);
    ExpectBootBlocks(h, kMx51Shape, tables);
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t k = 0; k < 20; ++k) {
            const std::uint32_t phys = skiptest::NthGoodFrom(bad[lane], 0, k);
            // The page comparison below reads from `phys`, so a wrong mapping ends the test here.
            // On lane 1 logical 6 skips the bad blocks 2 and 7... that is, 0, 1, 3, 4, 5, 6, 8 are
            // its first seven good blocks, giving physical 8.
            ASSERT_EQ(h.ProgrammedAt(lane, k), phys) << "lane " << lane << " logical " << k;
            for (std::uint32_t p = 0; p < kGeo.pages_per_blk; ++p) {
                const Bytes want = k == 6 && p == 0 ? BadtPage(h, 6, bad[lane]) : h.ImagePage(k, p);
                EXPECT_TRUE(Programmed(h, lane, phys, p) == want) << "lane " << lane << " logical " << k << " page " << p;
            }
        }
        // The index is logical: data shifted by bad blocks may well occupy physical blocks from 20
        // on, but no logical reserve block is written itself.
        for (std::uint32_t k = 20; k < 28; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << lane << " reserve " << k;
    }
    // The fields as stated.
    const Bytes& t = tables[1];
    EXPECT_EQ(codetest::Hex(&t[40], 4), "02 00 00 CB");
    EXPECT_EQ(codetest::Hex(&t[56], 8), "01 00 00 00 01 00 00 00");
    EXPECT_EQ(Le32(&t[52]), 22u);   // logical 20 past the bad 2 and 7
    EXPECT_EQ(Le32(&t[68]), 3u);
    EXPECT_EQ(Le32(&t[BlockAt(kMx51Shape, 3)]), 31u);   // N - 1 on the top block
    EXPECT_EQ(Le32(&t[BlockAt(kMx51Shape, 4)]), 27u);   // N - 4 past the bad 29 from the top
    EXPECT_EQ(Le32(&tables[0][BlockAt(kMx51Shape, 2)]), kNone);   // 25 lies in the unmapped reserve
    // Lane 0 lists nothing: its "BADT" page is the image's, parity included.
    EXPECT_TRUE(Programmed(h, 0, 6, 0) == h.ImagePage(6, 0));
    schemetest::ExpectClean(h);
}

// With 1 to 140 bad, the good blocks of lane 1 are 0, 141, 142 and so on, so logical k above 0
// sits on 140 + k: logical 30 on 170, logical 20 on 160.
TEST(Mx51BadBlockPage, OneHundredFortyListedOfWhichTheFirst129Fit)
{
    // B = 140 on 200 blocks: lane 1 has blocks 1 .. 140 bad.
    const Geometry g = Mx51Geometry(200, 140);
    std::vector<std::uint32_t> many;
    for (std::uint32_t b = 1; b <= 140; ++b) many.push_back(b);
    SchemeHarness h(WholeImage("140 listed", g, {{{}, many, {}, {}}}));
    // Records 20, 30, 0, ...: page 0 of logical block 30.
    PrepareTable(h, kMx51Shape, Used({20, 30, 0}));
    TagPage(h, 30, "BADT");
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    const Bytes page = Programmed(h, 1, 170, 0);
    ASSERT_EQ(h.ProgrammedAt(1, 30), 170);
    EXPECT_TRUE(page == BadtPage(h, 30, many));
    // The count is the full 140 although the list is cut. Entries of four bytes start at byte 8,
    // so byte 520 is entry (520 - 8) / 4 = 128, the 129th and last one, holding block 129.
    EXPECT_EQ(Le32(&page[4]), 140u);
    EXPECT_EQ(Le32(&page[8]), 1u);
    EXPECT_EQ(Le32(&page[520]), 129u);
    // Logical 20's page 0 is the image's on every lane.
    EXPECT_TRUE(Programmed(h, 1, 160, 0) == h.ImagePage(20, 0));
    // Lane 0 has no bad blocks, so the same logical page goes out there just as the image has it.
    EXPECT_TRUE(Programmed(h, 0, 30, 0) == h.ImagePage(30, 0));
    schemetest::ExpectClean(h);
}

// Which logical block's page 0 the scheme builds per lane, by the records.
TEST(Mx51BadBlockPage, TheBlockBeforeTheFirstZeroField)
{
    struct Row {
        const char* name;
        Records records;
        long block;   // -1: none
    };
    // Two nonzero fields are each followed by a zero here, 20 and 9, and the later one decides. A
    // zero that follows another zero names nothing, which is why the all-zero rows expect -1.
    Records gap = Used({20, 0, 9, 0});
    const Row rows[] = {
        {"20_30_0", Used({20, 30, 0}), 30},
        {"one_record", Used({5}), 5},
        {"last_pair_wins", gap, 9},
        {"all_zero", Used({}), -1},
        {"leading_zero", Used({0, 0, 0}), -1},
    };
    for (const Row& row : rows) {
        // One lane with a bad block beside three clean ones makes the page differ between lanes,
        // so it can't be handed out as shared data.
        SchemeHarness h(WholeImage(row.name, kGeo, {{{}, {3}, {}, {}}}));
        PrepareTable(h, kMx51Shape, row.records);
        h.Construct();
        h.Initialize();
        h.Detect();
        ImagePageInfo w = h.Host().ImageWindow(0, kGeo.dev_blocks);
        // Stops before the boot blocks 28 to 31, so the expectation below covers data and reserve
        // blocks only.
        for (std::uint32_t k = 0; k < 28; ++k) {
            // Preset to shared for each block, so a call that leaves the mode alone counts as
            // shared and no value carries over from the block before.
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
            unsigned char* data[4] = {};
            h.Scheme()->PageDataGet(k, 0, mode, data, w);
            EXPECT_EQ(mode == BadBlockMgr::DATA_MODE_PER_SOCKET, static_cast<long>(k) == row.block)
                << row.name << " block " << k;
        }
        schemetest::ExpectClean(h);
    }
}

TEST(Mx51BadBlockPage, WrongSignatureFailsEachListingLaneOnce)
{
    SchemeHarness h(WholeImage("wrong BADT", kGeo, {{{}, {3}, {4, 5}, {}}}));
    PrepareTable(h, kMx51Shape, Used({2, 6}));
    TagPage(h, 6, "BADX");
    h.Run();
    const auto& log = h.Host().JobLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "BBT Signature is not correct in SKT3"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "BBT Signature is not correct in SKT2"), 1);
    // Counts by prefix as well, so a message for a clean lane or a repeated one would also fail
    // the test.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.rfind("BBT Signature", 0) == 0; }),
              2);
    const auto& reports = h.Host().FailReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].op, 6);
    // Lane masks: 2 is lane 1 and 4 is lane 2, reported in that order. Taking both from 0xF leaves
    // 0x9, the clean lanes 0 and 3.
    EXPECT_EQ(reports[0].mask, 2u);
    EXPECT_EQ(reports[0].value, 1u);
    EXPECT_EQ(reports[1].mask, 4u);
    EXPECT_EQ(h.Host().LanesInJob(), 0x9u);
    // The lanes left carry the image page (they list nothing).
    EXPECT_TRUE(Programmed(h, 0, 6, 0) == h.ImagePage(6, 0));
    schemetest::ExpectClean(h);
}

TEST(Mx51Layout, SelectionLeavesTheDataAreaToTheHost)
{
    SchemeHarness h(WholeImage("selection", kGeo));
    PrepareTable(h, kMx51Shape, Used({5}));
    // A choice made in the data area before Initialize. It must survive, and the exact comparison
    // below would show any change the scheme made to blocks 0 to 19.
    h.Host().SelectBlock(1, 3, false);
    h.Construct();
    h.Initialize();
    std::vector<std::string> want;
    for (std::uint32_t k = 20; k < 32; ++k) want.push_back("map 1 block " + std::to_string(k) + (k < 28 ? " out" : " in"));
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    EXPECT_FALSE(h.Host().IsSelected(1, 3));
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 32u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 32u);
    schemetest::ExpectClean(h);
}

TEST(Mx51Layout, ReserveStartOfAFullLaneIsNotProgrammedOverTheFirstBootBlock)
{
    // B bad blocks below the reserve: logical N - B - 4 = 20 skips to 28,
    // the block of boot block N - 4 (the fourth good from the top).
    const std::vector<std::uint32_t> full = {1, 2, 3, 4, 5, 6, 7, 8};
    SchemeHarness h(WholeImage("full lane", kGeo, {{full, {}, {}, {}}}));
    PrepareTable(h, kMx51Shape, Used({5}));
    TagPage(h, 5, "BADT");
    // Both selections are set against the layout, the reserve start in and the first boot block
    // out, so the result depends on Initialize overriding them. If logical 20 stayed in, it would
    // be written to physical 28, which belongs to boot block 28.
    h.Host().SelectBlock(1, 20, true);
    h.Host().SelectBlock(1, 28, false);
    h.Run();
    EXPECT_EQ(h.Translate(20)[0], 28u);
    EXPECT_EQ(h.Translate(28)[0], 28u);
    EXPECT_EQ(h.ProgrammedAt(0, 20), -1);
    EXPECT_EQ(h.ProgrammedAt(0, 28), 28);
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    schemetest::ExpectClean(h);
}

TEST(Mx51Settings, MarkOffsetByMainArea)
{
    // The last three fields are the setting, the expected error and the expected offset. On this
    // part 2 gives 96 and 3 gives 183, while 0, 1 and 7 give 0 without an error; 2 KB pages take 1
    // and refuse 0 and 2 with 553.
    const MarkOffsetRow rows[] = {
        {"0", kGeo, 0, 0, 0},     {"1", kGeo, 1, 0, 0},     {"2", kGeo, 2, 0, 96},
        {"3", kGeo, 3, 0, 183},   {"7", kGeo, 7, 0, 0},     {"0_on_2k", Mx31Geometry(32, 8), 0, 553, 0},
        {"2_on_2k", Mx31Geometry(32, 8), 2, 553, 0},        {"1_on_2k", Mx31Geometry(32, 8), 1, 0, 0},
    };
    for (const MarkOffsetRow& row : rows) ExpectMarkOffset(kMx51, kUnit, row);
}

TEST(Mx51Settings, MarkArray)
{
    struct Row {
        const char* name;
        long valid;     // -1: absent
        long offset;    // -1: absent
        int error;
        long extra;     // the entry with a code besides entry 0, -1 none
    };
    // The array has 200 entries and entry 199 is taken by the fixed 15, so 198 is the highest
    // offset accepted. An offset of 250 passes when the mark is not valid, since it is then
    // ignored; a valid mark without an offset falls on entry 0, which is coded anyway.
    const Row rows[] = {
        {"default", -1, -1, 0, -1},
        {"valid_offset_1", 1, 1, 0, 1},
        {"valid_offset_198", 1, 198, 0, 198},
        {"valid_without_offset", 1, -1, 0, 0},
        {"not_valid_offset_250", 0, 250, 0, -1},
        {"valid_offset_199", 1, 199, 553, -1},
        {"valid_offset_1000", 1, 1000, 553, -1},
    };
    for (const Row& row : rows) {
        SchemeCase c = WholeImage(row.name, kGeo);
        // A value of -1 leaves the setting out of the case altogether, which is different from
        // setting it to 0.
        if (row.valid >= 0) c.settings.push_back({"Special BB Mark Valid", static_cast<unsigned long>(row.valid)});
        if (row.offset >= 0) c.settings.push_back({"Bad Block Marker Offset", static_cast<unsigned long>(row.offset)});
        SchemeHarness h(c);
        PrepareTable(h, kMx51Shape, Used({5}));
        h.Construct();
        EXPECT_TRUE(h.Scheme()->HasSpecialBBmark());
        const Outcome e = OutcomeOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, row.error) << row.name;
        if (row.error) {
            EXPECT_EQ(e.text, "Unexpected setting for Bad Block Marker Offset") << row.name;
        } else {
            const unsigned short* codes = h.Scheme()->GetSpecialBBmark();
            ASSERT_NE(codes, nullptr);
            for (long i = 0; i < 200; ++i) {
                // Entry 199 is decided first. An `extra` of -1 matches no index, leaving entry 0
                // as the only one with code 3.
                const unsigned short want = i == 199 ? 15 : (i == 0 || i == row.extra) ? 3 : 0;
                EXPECT_EQ(codes[i], want) << row.name << " entry " << i;
            }
        }
        schemetest::ExpectClean(h);
    }
}

TEST(Mx51Settings, MarkArrayOnA16BitBusTestsWholeWords)
{
    // 2048 + 112 words of 16 bits: this part's page bytes on a 16-bit bus.
    const Geometry g{32, 8, 2048, 112, 16, 8};
    SchemeCase c = WholeImage("16-bit", g);
    c.settings = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}};
    SchemeHarness h(c);
    PrepareTable(h, kMx51Shape, Used({5}));
    h.Construct();
    h.Initialize();
    const unsigned short* codes = h.Scheme()->GetSpecialBBmark();
    ASSERT_NE(codes, nullptr);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(codes[i], i == 199 ? 15 : (i == 0 || i == 7) ? 1 : 0) << "entry " << i;
    schemetest::ExpectClean(h);
}

TEST(Mx51Refusals, TablesGeometriesAndWorkAreas)
{
    // A page is 4096 + 224 = 4320 bytes, which makes 86400 bytes in all; the short row offers
    // 86396 and is refused with 553.
    const std::size_t copies = 5 * 4 * 4320;
    Records farUnused = Used({5});
    // Record 4 is not in use, so block 99 on a 32-block device must not matter. The same kind of
    // value in a used record, 32 in the row further down, is refused.
    farUnused.block[4] = 99;
    // The wrong signature is the right one with its four bytes reversed, so a reader with the
    // wrong byte order fails here.
    const TableRow rows[] = {
        {"accepted", kGeo, 0x400DB1B1, farUnused, 0, 0, 0, ""},
        {"wrong_signature", kGeo, 0xB1B10D40, Used({5}), 0, 0, 40, ""},
        {"record_past_the_device", kGeo, 0x400DB1B1, Used({5, 32}), 0, 0, 40, ""},
        {"work_area_short", kGeo, 0x400DB1B1, Used({5}), copies - 4, 0, 553,
         "Host work area too small for the boot table copies"},
        {"image_short_of_the_table", kGeo, 0x400DB1B1, Used({5}), 0, 28, 40, ""},
        {"2k_pages", Mx31Geometry(32, 8), 0x400DB1B1, Used({5}), 0, 0, 40, ""},
        {"16_bit_bus", Geometry::Bus16(32, 6), 0x400DB1B1, Used({5}), 0, 0, 40, ""},
    };
    for (const TableRow& row : rows) {
        // The console is shared between rows, and the counts below expect exactly one message or
        // none.
        ose_sim::ConsoleClear();
        ExpectTableOutcome(kMx51, kUnit, kMx51Shape, row, [&](SchemeHarness& h) {
            const bool wrongSignature = row.signature != 0x400DB1B1;
            EXPECT_EQ(skiptest::LogHas(h.Host().JobLog(), "Wrong QRT Signature in data file"), wrongSignature)
                << row.name;
            EXPECT_EQ(skiptest::ConsoleCount("Wrong QRT Signature."), wrongSignature ? 1u : 0u) << row.name;
            // page_words counts bus words, so this test fits only because the accepted page size
            // appears in these rows on an 8-bit bus alone.
            const bool wrongPage = row.geo.page_words != 4096;
            EXPECT_EQ(skiptest::ConsoleCount("BBM Skip_MX51 only support device with 4096 + 224 bytes page size."),
                      wrongPage ? 1u : 0u)
                << row.name;
        });
    }
}

TEST(Mx51Refusals, EveryAllocationFailureEndsTheJobCleanly)
{
    // Each round lets one more allocation through before the failures start, until Initialize
    // succeeds and the loop ends. Thus each allocation it makes gets its turn as the first to
    // fail.
    for (unsigned long n = 1; n < 40; ++n) {
        SchemeHarness h(WholeImage("alloc " + std::to_string(n), kGeo));
        PrepareTable(h, kMx51Shape, Used({5}));
        h.Construct();
        // Armed after Construct, so the count covers Initialize alone, and switched off again with
        // 0 before the check for leftovers.
        h.Host().FailAllocFrom(n);
        const Outcome e = OutcomeOf([&] { h.Initialize(); });
        h.Host().FailAllocFrom(0);
        schemetest::ExpectClean(h);
        if (e.code == 0) break;
        EXPECT_EQ(e.code, 553) << "allocation " << n;
    }
}

// Random bad blocks on this part's pages, lanes with exactly B included.
class Mx51Random : public ::testing::TestWithParam<unsigned> {};

TEST_P(Mx51Random, Invariants)
{
    const Geometry g = Mx51Geometry(24, 4);
    const BadLists bad = RandomLanes(GetParam(), g, 1);
    SchemeHarness h(WholeImage("random " + std::to_string(GetParam()), g, bad));
    // With N = 24 and B = 4 the data area is 0 to 15 and the boot blocks are 20 to 23. So 23 is
    // the top boot block, and 9, the last record, names the "BADT" block.
    const Records r = Used({1, 3, 23, 9});
    PrepareTable(h, kMx51Shape, r);
    TagPage(h, 9, "BADT");
    h.Run();
    EXPECT_TRUE(h.Host().FailReports().empty());
    std::array<Bytes, 4> tables;
    for (int lane = 0; lane < 4; ++lane) {
        tables[lane] = LaneTable(h, r, bad[lane]);
        // Holds for clean lanes too, where the expected page is the image's own. With up to 4 bad
        // blocks logical 9 lies on physical 13 at the highest, well below the boot blocks.
        EXPECT_TRUE(Programmed(h, lane, skiptest::NthGoodFrom(bad[lane], 0, 9), 0) == BadtPage(h, 9, bad[lane]))
            << "lane " << lane;
    }
    ExpectBootBlocks(h, kMx51Shape, tables);
    schemetest::ExpectClean(h);
}

// The end of the range is exclusive: seeds 1 to 8.
INSTANTIATE_TEST_SUITE_P(Seeds, Mx51Random, ::testing::Range(1u, 9u));

}  // namespace
