// The QMP-core variants through the scheme harness: the copies that must
// equal the core (0xe7, 0xd9, 0xdb, 0x103), Marvell's kept tail,
// Infinion's names, the MLC blank pages, Dunstow V2's valid-page counts,
// every mark array entry by entry, and their traces.
#include <gtest/gtest.h>

#include "BBMgr_DunstowMPF_V2.h"
#include "OseSim.h"
#include "QmpCopyScheme.h"
#include "VariantTestUtil.h"

namespace {

using namespace parttest;

// ---- the copies that must equal the core ----

struct CopyCase {
    unsigned long id;
    bool sameMarks;  // the core's array (one code per spare byte) offered as well
};

class SameAsCore : public ::testing::TestWithParam<CopyCase> {};

TEST_P(SameAsCore, SelectionMapsAndShortages)
{
    const std::vector<Part> parts = {{5, 24, 15}, {30, 49, 19}, {60, 99, 30}};
    const BadLists bad = {{{6, 7, 80}, {31}, {}, {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}}};
    const Settings s = Plus(QmpSettings(parts), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}});
    const std::size_t marks = GetParam().sameMarks ? 224 : 0;
    const Outcome core = OutcomeOf(PartCase("core", kQmp, Geometry::ThisPart(128, 12), 0, s, bad), marks);
    const Outcome copy = OutcomeOf(PartCase("copy", GetParam().id, Geometry::ThisPart(128, 12), 0, s, bad), marks);
    ExpectSameOutcome(core, copy, "against 0x1a");
    EXPECT_EQ(core.lanesLeft, 0x7u);
    if (marks) {
        EXPECT_EQ(core.marks, MarkArray(224, {{0, 3}, {9, 3}}, 223));
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, SameAsCore,
                         ::testing::Values(CopyCase{kBrcm, true}, CopyCase{kOmap, true}, CopyCase{kSpBbm, true},
                                           CopyCase{kMixedEcc, false}, CopyCase{kDunstow, false},
                                           CopyCase{kMlc, false}),
                         [](const auto& i) { return "id" + std::to_string(i.param.id); });

// ---- mark arrays, entry by entry ----

struct ArrayCase {
    const char* name;
    unsigned long id;
    Geometry geo;
    Settings marks;
    bool offered;
    std::vector<unsigned short> want;  // the whole array
};

class VariantMarks : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(VariantMarks, EntryByEntry)
{
    const ArrayCase& ac = GetParam();
    Settings s = ac.id == kInfinion ? Settings{} : QmpSettings({{0, 9, 5}});
    if (ac.id == kInfinion)
        for (std::size_t n = 0; n < 16; ++n) {
            s.push_back({Name("IMP Partition", n, "Start"), n == 0 ? 0 : kUnused});
            s.push_back({Name("IMP Partition", n, "End"), n == 0 ? 9 : kUnused});
            s.push_back({Name("IMP Partition", n, "Length"), n == 0 ? 5 : 0});
        }
    SchemeHarness h(PartCase(ac.name, ac.id, ac.geo, 0, Plus(s, ac.marks)));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Scheme()->HasSpecialBBmark(), ac.offered);
    const auto& built = static_cast<const QmpCopyScheme&>(*h.Scheme()).MarkArray();
    EXPECT_EQ(Entries(built, ac.want.size()), ac.want);
    if (ac.offered) {
        EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), built);
    } else {
        EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
    }
    // A second Initialize keeps the array.
    h.Scheme()->Initialize();
    EXPECT_EQ(static_cast<const QmpCopyScheme&>(*h.Scheme()).MarkArray(), built);
    schemetest::ExpectClean(h);
}

const Settings kValid2 = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}};
// 2048-byte pages with a 128-byte spare area.
Geometry Page2kSpare128() { return {64, 64, 2048, 128, 8, 8}; }
Geometry Bus16Small() { return {64, 32, 256, 8, 16, 8}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, VariantMarks,
    ::testing::Values(
        ArrayCase{"marvell", kMarvell, Geometry::ThisPart(64), {}, true, {3, 0, 0, 0, 0, 3, 15}},
        ArrayCase{"marvell_bus16", kMarvell, Geometry::Bus16(64), {}, true, {1, 0, 0, 0, 0, 1, 15}},
        ArrayCase{"infinion", kInfinion, Geometry::ThisPart(64), {}, true,
            MarkArray(55, {{0, 3}, {52, 3}, {53, 3}}, 54)},
        ArrayCase{"infinion_bus16", kInfinion, Geometry::Bus16(64), {}, true,
            MarkArray(29, {{0, 1}, {26, 1}, {27, 1}}, 28)},
        ArrayCase{"infinion_small_page", kInfinion, Geometry::SmallPage512(64), {}, false,
            MarkArray(55, {{0, 3}, {52, 3}, {53, 3}}, 54)},
        ArrayCase{"mlc_offset2", kMlc, Geometry::ThisPart(64), kValid2, true, MarkArray(64, {{0, 3}, {2, 3}}, 63)},
        ArrayCase{"mlc_small_page", kMlc, Geometry::SmallPage512(64), {}, true, MarkArray(64, {{0, 3}, {5, 3}}, 63)},
        ArrayCase{"dunstow", kDunstow, Geometry::ThisPart(64), {}, true, MarkArray(64, {{0, 3}}, 63)},
        ArrayCase{"dunstow_v2_bus16_masks2", kDunstowV2, Bus16Small(), Plus(kValid2, {{"Bad Block Mark Masks", 2}}),
            true,
                  MarkArray(64, {{0, 5}, {2, 5}, {5, 5}}, 63)},
        ArrayCase{"omap_this_part", kOmap, Geometry::ThisPart(64), {}, true, MarkArray(224, {{0, 3}}, 223)},
        ArrayCase{"omap_2k_spare128", kOmap, Page2kSpare128(), kValid2, true, MarkArray(64, {{0, 3}, {2, 3}}, 63)},
        ArrayCase{"omap_2k", kOmap, Geometry::LargePage2k(64), {}, true, MarkArray(64, {{0, 3}}, 63)},
        ArrayCase{"omap_small_page", kOmap, Geometry::SmallPage512(64), {}, true, MarkArray(16, {{0, 3}, {5, 3}}, 15)},
        ArrayCase{"omap_bus16_2k_bytes", kOmap, Geometry::Bus16(64), {}, true, MarkArray(64, {{0, 1}}, 63)},
        ArrayCase{"mixed_ecc_not_offered", kMixedEcc, Geometry::ThisPart(64), {}, false,
            MarkArray(224, {{0, 3}}, 223)}),
    [](const auto& i) { return std::string(i.param.name); });

class VariantMarkError : public ::testing::TestWithParam<InitErrorCase> {};

TEST_P(VariantMarkError, RaisedBeforeAnySelectionChange) { ExpectInitError(GetParam()); }

const Settings kOffsetOnEnd = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}};

INSTANTIATE_TEST_SUITE_P(
    Cases, VariantMarkError,
    ::testing::Values(
        InitErrorCase{"mlc", kMlc, Plus(QmpSettings({{0, 9, 5}}), kOffsetOnEnd),
            "Unexpected setting for Bad Block Marker Offset"},
        InitErrorCase{"dunstow", kDunstow, Plus(QmpSettings({{0, 9, 5}}), kOffsetOnEnd),
            "Unexpected setting for Bad Block Marker Offset"},
        InitErrorCase{"dunstow_v2", kDunstowV2, Plus(QmpSettings({{0, 9, 5}}), kOffsetOnEnd),
            "Unexpected setting for Bad Block Marker Offset"},
        InitErrorCase{"mixed_ecc", kMixedEcc,
            Plus(QmpSettings({{0, 9, 5}}), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 223}}),
                      "Unexpected setting for Bad Block Marker Offset"},
        InitErrorCase{"infinion_names", kInfinion, QmpSettings({{0, 9, 5}}),
            "Missing parameter: IMP Partition 1 Start"},
        InitErrorCase{"dunstow_v2_count_missing", kDunstowV2,
                      QmpSettings({{0, 1, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 1}, {8, 9, 1}}),
                      "Missing parameter: QMP Partition 5 validpagecnt"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(OmapMarks, OtherMainAreasAreRefused)
{
    SchemeHarness h(PartCase("omap-1k", kOmap, {64, 64, 1024, 32, 8, 8}, 0, QmpSettings({{0, 9, 5}})));
    const sim::HostError e = InitializeError(h);
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "Not defined spare area.");
    schemetest::ExpectClean(h);
}

// ---- on-chip ECC of "Skip with mixed ECC" ----

TEST(MixedEcc, OnChipEccFromPartitionTwo)
{
    SchemeHarness h(PartCase("mixed", kMixedEcc, Geometry::ThisPart(2048), 0,
        QmpSettings({{0, 999, 900}, {1000, 1999, 900}})));
    h.Construct();
    h.Initialize();
    for (int b : {0, 999}) EXPECT_FALSE(h.Scheme()->QueryExpOnChipECCState(b)) << b;
    for (int b : {1000, 2047}) EXPECT_TRUE(h.Scheme()->QueryExpOnChipECCState(b)) << b;
    schemetest::ExpectClean(h);

}

TEST(MixedEcc, UnusedPartitionTwoMeansNoOnChipEcc)
{
    SchemeHarness h(PartCase("mixed-one", kMixedEcc, Geometry::ThisPart(64), 0, QmpSettings({{0, 9, 5}})));
    h.Construct();
    h.Initialize();
    for (int b : {0, 63}) EXPECT_FALSE(h.Scheme()->QueryExpOnChipECCState(b)) << b;
    schemetest::ExpectClean(h);
}

// ---- Marvell: partition 16's tail ----

std::vector<Part> SixteenParts(std::uint32_t count)
{
    std::vector<Part> parts;
    for (std::uint32_t n = 0; n < count; ++n) parts.push_back({3 * n, 3 * n + 2, 2});
    return parts;
}

TEST(Marvell, AllSixteenUsedKeepTheTailSelected)
{
    const Geometry g = Geometry::SmallPage512(64, 4);
    SchemeHarness h(PartCase("marvell-16", kMarvell, g, 64, QmpSettings(SixteenParts(16)), {{{46}, {}, {}, {}}}));
    h.Run();
    EXPECT_EQ(h.Host().Commits(), 1u);
    std::vector<std::uint32_t> gaps;
    for (std::uint32_t n = 0; n < 15; ++n) gaps.push_back(3 * n + 2);
    EXPECT_EQ(Unselected(h.Host(), 64), gaps);
    EXPECT_TRUE(h.Scheme()->BBMDisturbBlankCheck());
    // Partition 16's reserve (logical 47) lies inside on lanes 1..3 only;
    // the tail blocks have no block on any lane and get no data.
    EXPECT_EQ(h.ProgrammedAt(0, 46), 47);
    EXPECT_EQ(h.ProgrammedAt(0, 47), -1);
    EXPECT_EQ(h.ProgrammedAt(1, 47), 47);
    for (std::uint32_t k = 48; k < 64; ++k)
        for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << k;
    schemetest::ExpectClean(h);
}

TEST(Marvell, FifteenUsedSwitchTheTailOut)
{
    SchemeHarness h(PartCase("marvell-15", kMarvell, Geometry::SmallPage512(64), 0, QmpSettings(SixteenParts(15))));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().Commits(), 1u);
    std::vector<std::uint32_t> want;
    for (std::uint32_t n = 0; n < 15; ++n) want.push_back(3 * n + 2);
    for (std::uint32_t b = 44; b < 64; ++b) want.push_back(b);
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    EXPECT_EQ(Unselected(h.Host(), 64), want);
    schemetest::ExpectClean(h);
}

TEST(Infinion, SameLayoutAsTheCoreUnderItsNames)
{
    const std::vector<Part> parts = {{4, 13, 8}, {20, 29, 10}};
    const BadLists bad = {{{5}, {}, {22}, {}}};
    Settings imp = QmpSettings(parts);
    for (auto& [n, v] : imp) n.replace(0, 3, "IMP");
    ExpectSameOutcome(OutcomeOf(PartCase("core", kQmp, Geometry::ThisPart(64), 0, QmpSettings(parts), bad)),
                      OutcomeOf(PartCase("imp", kInfinion, Geometry::ThisPart(64), 0, imp, bad)), "infinion");
}

// ---- pages that get no data ----

// The host's image with page `page` of block `block` set to `bytes`.
void SetImagePage(SchemeHarness& h, std::uint32_t block, std::uint32_t page, const std::vector<std::uint8_t>& bytes)
{
    const Geometry& g = h.Case().geo;
    std::vector<std::uint8_t> image = h.Host().Image();
    std::copy(bytes.begin(), bytes.end(),
        image.begin() + static_cast<std::ptrdiff_t>((block * g.pages_per_blk + page) * g.PageBytes()));
    h.Host().SetImage(std::move(image), g.PageBytes(), g.pages_per_blk);
}

TEST(Mlc, AllFFPagesAreNotProgrammedButStillVerified)
{
    const Geometry g = Geometry::Bus16(16, 4);
    SchemeHarness h(PartCase("mlc-blank", kMlc, g, 8, QmpSettings({{0, 7, 6}}), {{{2}, {}, {}, {}}}));
    std::vector<std::uint8_t> blank(g.PageBytes(), 0xFF);
    SetImagePage(h, 1, 3, blank);
    // Data only in the last byte of the page (the second half of a
    // 16-bit page) must be programmed.
    blank.back() = 0x00;
    SetImagePage(h, 1, 4, blank);
    ose_sim::ConsoleClear();
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    h.Erase();
    h.Host().SetCurrentOp(HOST_OP_PROGRAM);
    h.Program();
    // The same page during verify is handed over, and matches the erased page.
    h.Host().SetCurrentOp(HOST_OP_VERIFY_JOB);
    EXPECT_EQ(h.Verify(), 0u);
    h.Read();
    for (int lane = 0; lane < 4; ++lane) {
        const auto& pages = h.Device(lane).blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(lane, 1))).pages;
        EXPECT_EQ(pages.count(3), 0u) << lane;
        EXPECT_EQ(pages.at(4), blank) << lane;
        EXPECT_EQ(pages.size(), g.pages_per_blk - 1) << lane;
    }
    EXPECT_NE(ose_sim::ConsoleText().find("Page Skip on Blk = 1, Page = 3\n"), std::string::npos);
    // Read-back hands the page over as the device holds it.
    const auto at = h.ReadBack().begin() + static_cast<std::ptrdiff_t>((1 * g.pages_per_blk + 3) * g.PageBytes());
    EXPECT_TRUE(std::all_of(at, at + g.PageBytes(), [](auto b) { return b == 0xFF; }));
    schemetest::ExpectClean(h);
}

std::vector<Part> DunstowParts()
{
    // Partition 5 (index 4) holds two data blocks, partition 6 one.
    return {{0, 1, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 1}, {8, 11, 2}, {12, 13, 1}};
}

TEST(DunstowV2, PagesAfterTheValidOnesGetNoData)
{
    const Geometry g = Geometry::LargePage2k(16, 4);
    Settings s = Plus(QmpSettings(DunstowParts()),
                      {{"QMP Partition 5 validpagecnt", 70}, {"QMP Partition 6 validpagecnt", 64}});
    SchemeHarness h(PartCase("dunstow-v2", kDunstowV2, g, 14, s, {{{}, {9}, {}, {}}}));
    h.Run();
    EXPECT_EQ(static_cast<const BBMgr_DunstowMPF_V2&>(*h.Scheme()).UsedPartitions(), 6u);
    for (int lane = 0; lane < 4; ++lane) {
        // v = 70 - 64 = 6: pages 0..6 of logical 9, the whole of logical 8 and 12.
        const auto& last = h.Device(lane).blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(lane, 9))).pages;
        EXPECT_EQ(last.size(), 7u) << lane;
        for (std::uint32_t p = 0; p <= 6; ++p) EXPECT_EQ(last.at(p), h.ImagePage(9, p)) << lane << " page " << p;
        for (std::uint32_t k : {8u, 12u})
            EXPECT_EQ(h.Device(lane).blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(lane, k))).pages.size(), 64u)
                << lane << " logical " << k;
    }
    // Read-back is not blanked: the page comes back as the device holds it.
    const auto at = h.ReadBack().begin() + static_cast<std::ptrdiff_t>((9 * g.pages_per_blk + 7) * g.PageBytes());
    EXPECT_TRUE(std::all_of(at, at + g.PageBytes(), [](auto b) { return b == 0xFF; }));
    const auto first = h.ReadBack().begin() + static_cast<std::ptrdiff_t>((9 * g.pages_per_blk + 6) * g.PageBytes());
    EXPECT_TRUE(std::equal(first, first + g.PageBytes(), h.ImagePage(9, 6).begin()));
    schemetest::ExpectClean(h);
}

TEST(DunstowV2, FourPartitionsReadNoCountAndBlankNothing)
{
    const Geometry g = Geometry::SmallPage512(16, 4);
    SchemeHarness h(PartCase("dunstow-v2-4", kDunstowV2, g, 8,
        QmpSettings({{0, 1, 1}, {2, 3, 1}, {4, 5, 1}, {6, 7, 2}})));
    h.Run();
    for (std::uint32_t k : {0u, 2u, 6u, 7u})
        EXPECT_EQ(h.Device(0).blocks.at(static_cast<std::uint32_t>(h.ProgrammedAt(0, k))).pages.size(),
            g.pages_per_blk);
    schemetest::ExpectClean(h);
}

// ---- traces ----

struct TraceCase {
    unsigned long id;
    std::vector<std::string> lines;  // construction and destruction lines, in order
};

class VariantTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(VariantTrace, ConstructionAndDestructionLines)
{
    const TraceCase& tc = GetParam();
    Settings s = tc.id == kQmp21 || tc.id == kZelcoria ? Qmp21Settings({{1, 9, 5}}, 1) : QmpSettings({{1, 9, 5}});
    if (tc.id == kInfinion)
        for (auto& [n, v] : s) n.replace(0, 3, "IMP");
    ose_sim::ConsoleClear();
    // The XOR window needs a device of the window's size.
    SchemeHarness h(PartCase("trace", tc.id, Geometry::ThisPart(tc.id == kXor ? 2048 : 64), 8, s));
    h.Construct();
    h.Initialize();
    schemetest::ExpectClean(h);
    std::vector<std::string> lines;
    for (const std::string& l : ose_sim::ConsoleLines())
        if (l.find("dtor") != std::string::npos || l.find("struct") != std::string::npos ||
            l.find("Initialize()") != std::string::npos)
            lines.push_back(l);
    EXPECT_EQ(lines, tc.lines) << std::hex << tc.id;
}

TraceCase Trace(unsigned long id, std::vector<std::string> own)
{
    for (const char* tail : {"BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}) own.push_back(tail);
    return {id, own};
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, VariantTrace,
    ::testing::Values(
        Trace(kSpBbm, {"BBMgr_QMP_spBBM construct", "BBMgr_QMP_spBBM Initialize()", "BBMgr_QMP_spBBM Destruct()",
            "BBMgr_QualcommMPF: dtor"}),
        Trace(kBrcm, {"BBMgr_QMP_BRCM_ECC construct", "BBMgr_QMP_BRCM_ECC Initialize()",
            "BBMgr_QMP_BRCM_ECC Destruct()", "BBMgr_QualcommMPF: dtor"}),
        Trace(kQmp21, {"BBMgr_QualcommMPF_21: dtor"}), Trace(kZelcoria, {"BBMgr_ZR_V780_04: dtor"}),
        Trace(kMarvell, {"BBMgr_Marvell: dtor"}), Trace(kInfinion, {"BBMgr_InfinionMPF: dtor"}),
        Trace(kMlc, {"BBMgr_SkipMPF_MLC: dtor"}), Trace(kDunstow, {"BBMgr_DunstowMPF: dtor"}),
        Trace(kDunstowV2, {"BBMgr_DunstowMPF_V2: dtor"}), Trace(kXor, {"BBMgr_RZ550_Broadcom: dtor"}),
        Trace(kOmap, {"BBMgr_Skip_MPF_OMAP: dtor"}), Trace(kMixedEcc, {"BBMgr_Skip_MixedECC: dtor"}),
        Trace(kIecc, {})),
    [](const auto& i) { return "id" + std::to_string(i.param.id); });

}  // namespace
