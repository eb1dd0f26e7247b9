// "Fennard RBA style": the block-0 code against a direct parity loop and a
// bit-serial CRC, the header in the three swap modes, the table page and
// its spare, the replacements by rank, the read-back through the engine's
// table pass on 512- and 2048-byte pages, the error-bit limits and the
// refused settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "FennardEcc.h"
#include "BootTestUtil.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;
using skiptest::HostErrorOf;
using skiptest::MakeCase;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

constexpr unsigned long kFennard = 0xDE;

// The reversed order: byte 4k + 3 first.
Bytes Reversed(const std::uint8_t* d)
{
    // Words keep their place and only the bytes inside them turn round: result byte 0 is input
    // byte 3, and result byte 4 is input byte 7. The caller must pass at least 512 readable bytes,
    // since no length is checked.
    Bytes r(512);
    for (std::size_t k = 0; k < 128; ++k)
        for (std::size_t j = 0; j < 4; ++j) r[4 * k + j] = d[4 * k + 3 - j];
    return r;
}

// Recomputes the Hamming value from its definition, as a check on GenerateECCandCRC_512. A sector
// has 512 * 8 = 4096 bits, so a bit's position takes 12 bits, and two 12-bit parities are kept: p1
// for position bits that are 1 and p0 for those that are 0. p1 goes to the low half of the result
// and p0 to the high half.
unsigned ReferenceEcc(const std::uint8_t* d)
{
    const Bytes r = Reversed(d);
    unsigned p0 = 0, p1 = 0;
    for (unsigned i = 0; i < 512; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            // Clear bits add nothing to either parity, which is why an all-zero sector gives 0.
            if (!((r[i] >> k) & 1)) continue;
            const unsigned a = 8 * i + k;
            // Each position bit flips exactly one of the two parities. With only bit 0 of reversed
            // byte 1 set, a = 8, so p1 = 0x008 and p0 = 0xFF7, and the result is 0x0FF70008.
            for (unsigned b = 0; b < 12; ++b) ((a >> b) & 1 ? p1 : p0) ^= 1u << b;
        }
    return p1 | (p0 << 16);
}

// CRC-16/MCRF4XX one bit at a time.
std::uint16_t ReferenceCrc(const Bytes& data)
{
    // The register starts at all ones and is returned without a final inversion; both choices are
    // part of this CRC variant and change the result.
    std::uint16_t r = 0xFFFF;
    for (std::uint8_t b : data) {
        r ^= b;
        // Bits are taken lowest first, so the register shifts right and the polynomial 0x1021
        // appears bit-reversed as 0x8408.
        for (int k = 0; k < 8; ++k) r = static_cast<std::uint16_t>(r & 1 ? (r >> 1) ^ 0x8408 : r >> 1);
    }
    return r;
}

TEST(FennardCode, ZeroSectorAndTheDirectLoops)
{
    // The start values differ from the expected 0 and 0x68, so a function that left an output
    // unwritten would fail the first checks.
    unsigned ecc = 1;
    unsigned char crc = 0;
    Bytes zero(512, 0);
    GenerateECCandCRC_512(zero.data(), &ecc, &crc);
    EXPECT_EQ(ecc, 0u);
    EXPECT_EQ(crc, 0x68);
    EXPECT_EQ(ReferenceCrc(zero) & 0xFF, 0x68);
    // This tests the reference itself: 0x6F91 is the published check value of the CRC variant for
    // these nine digits, so the comparisons below do not rest on an untested loop.
    const std::string check = "123456789";
    EXPECT_EQ(ReferenceCrc(Bytes(check.begin(), check.end())), 0x6F91);
    // The fixed seed gives the same thirty sectors on each run, so the sector number printed on a
    // failure is enough to find it again.
    std::mt19937 rng(116);
    for (int n = 0; n < 30; ++n) {
        Bytes s(512);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
        GenerateECCandCRC_512(s.data(), &ecc, &crc);
        EXPECT_EQ(ecc, ReferenceEcc(s.data())) << n;
        // Only the low byte of the 16-bit CRC is kept by the code under test, and it is taken over
        // the reversed byte order, just as the Hamming value is.
        EXPECT_EQ(crc, ReferenceCrc(Reversed(s.data())) & 0xFF) << n;
    }
}

// ---- block 0 ----

Settings Required(unsigned long r, Settings more = {})
{
    // These are the three settings the scheme refuses to start without, as the refusal cases
    // further down show. Extra settings are appended behind them.
    Settings s = {{"Qor: Manufactory ID", 0x98}, {"Qor: Device ID", 0xDC}, {"Qor: Number of Reserved blocks", r}};
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

SchemeCase Case(std::string name, Geometry g, std::uint32_t image, BadLists bad, Settings settings)
{
    // The settings are assigned as a whole, so a case holds exactly what its caller lists; a
    // refusal test can therefore leave a required one out.
    SchemeCase c = MakeCase(std::move(name), kFennard, g, image, std::move(bad));
    c.settings = std::move(settings);
    return c;
}

// Gives the four bytes of a 32-bit value as they should stand on the device. For 0x0000DC98, mode
// 2 gives 98 DC 00 00, mode 1 gives 00 00 98 DC with the halves exchanged, and other modes give 00
// 00 DC 98.
Bytes Field(std::uint32_t v, unsigned long mode)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (mode == 2) return {b[0], b[1], b[2], b[3]};
    if (mode == 1) return {b[2], b[3], b[0], b[1]};
    return {b[3], b[2], b[1], b[0]};
}

// The spare of a coded sector: 0, CRC x3, Hamming value x3 (low byte first).
Bytes CodedSpare(const std::uint8_t* sector)
{
    // Both codes are computed from the sector as it will be stored, so callers must patch their
    // fields or entries in first. The result has 1 + 3 + 12 = 16 bytes, and the Hamming value is
    // low byte first whatever the swap mode.
    const unsigned ecc = ReferenceEcc(sector);
    const std::uint8_t crc = static_cast<std::uint8_t>(ReferenceCrc(Reversed(sector)));
    Bytes s = {0, crc, crc, crc};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 4; ++j) s.push_back(static_cast<std::uint8_t>(ecc >> (8 * j)));
    return s;
}

struct SwapCase {
    unsigned long mode;
    // Written out as literal bytes instead of being built with Field(), so a mistake in that
    // helper shows up too.
    Bytes idField;   // bytes 68..71
};

// GoogleTest finds this overload by argument type and prints the short name in failure messages in
// place of its default rendering of the parameter.
void PrintTo(const SwapCase& c, std::ostream* os) { *os << "mode" << c.mode; }

class FennardHeader : public ::testing::TestWithParam<SwapCase> {};

TEST_P(FennardHeader, FieldsInTheSwapModesOrder)
{
    // The expected page starts as the image's page and gets only the listed fields and the coded
    // spare. Comparing whole pages thus also proves that the scheme leaves the other bytes of the
    // page alone.
    const SwapCase& sc = GetParam();
    const Geometry g = Geometry::LargePage2k(2048, 20);
    SchemeHarness h(Case("header", g, 2, {}, Required(16, {{"Qor: Data Swap Mode", sc.mode}})));
    h.Run();
    const Bytes page = h.DevicePage(0, 0, 0);
    Bytes want = h.ImagePage(0, 0);
    auto put = [&](std::uint32_t at, std::uint32_t v) {
        const Bytes f = Field(v, sc.mode);
        std::copy(f.begin(), f.end(), want.begin() + at);
    };
    // The identifier joins both settings, manufacturer in the low byte: 0x98 + 256 * 0xDC =
    // 0xDC98.
    put(68, 0x98 + 256 * 0xDC);
    // Pages in the device: 2048 blocks of 64 pages make 131072.
    put(72, 2048 * 64);
    // Main-area bytes in the device: 2048 * 2048 * 64 = 0x10000000, which still fits the 32-bit
    // field. The u suffix keeps the product unsigned.
    put(76, 2048u * 2048 * 64);
    put(104, 20);
    put(108, 130048);
    put(132, 2048);
    // This must follow the last put(), since the codes cover the first 512 bytes and the fields
    // lie inside them. Only 16 spare bytes are replaced; the rest of the spare stays the image's.
    const Bytes spare = CodedSpare(want.data());
    std::copy(spare.begin(), spare.end(), want.begin() + 2048);
    EXPECT_EQ(page, want);
    EXPECT_EQ(Bytes(page.begin() + 68, page.begin() + 72), sc.idField);
    schemetest::ExpectClean(h);
}

// Mode 7 expects the same bytes as mode 0, which pins the big-endian order for a value that is
// neither 1 nor 2.
INSTANTIATE_TEST_SUITE_P(Modes, FennardHeader,
                         ::testing::Values(SwapCase{2, {0x98, 0xDC, 0, 0}}, SwapCase{1, {0, 0, 0x98, 0xDC}},
                                           SwapCase{0, {0, 0, 0xDC, 0x98}}, SwapCase{7, {0, 0, 0xDC, 0x98}}),
                         [](const ::testing::TestParamInfo<SwapCase>& i) { return "mode" + std::to_string(i.param.mode); });

struct TableCase {
    const char* name;
    Geometry geo;
    std::vector<std::uint32_t> bad;            // lane 2's bad blocks
    Settings extra;
    // Each pair is a bad block and its replacement.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;   // in list order
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// Without a next-block setting, replacements run down from the device's top block: 10 gets 2047
// and 20 gets 2046. With a next block of 2040 they start one below it, at 2039. There 2039 is
// itself bad, so it is listed with 2038 as its own replacement, and 2040 follows with 2037.
const TableCase kTableCases[] = {
    {"bad_10_20_large", Geometry::LargePage2k(2048, 20), {10, 20}, {}, {{10, 2047}, {20, 2046}}},
    {"bad_10_20_small", Geometry::SmallPage512(2048, 20), {10, 20}, {}, {{10, 2047}, {20, 2046}}},
    // Below a next block of 2040; a listed replacement gets its own.
    {"next_block_2040", Geometry::LargePage2k(2048, 20), {3, 2039, 2040}, {{"Qor: Next Block of Reserved Area", 2040}},
     {{3, 2039}, {2039, 2038}, {2040, 2037}}},
    {"no_bad_blocks", Geometry::LargePage2k(2048, 20), {}, {}, {}},
};

class FennardTable : public ::testing::TestWithParam<TableCase> {};

// Only lane 2 has bad blocks. The other lanes check that a table page without entries keeps the
// image's main area and still gets a coded spare.
TEST_P(FennardTable, TablePageEntriesAndSpare)
{
    const TableCase& tc = GetParam();
    const Geometry& g = tc.geo;
    const bool large = g.page_words == 2048;
    SchemeHarness h(Case(tc.name, g, 4, {{{}, {}, tc.bad, {}}}, Required(16, tc.extra)));
    h.Run();
    // The table sits in the last page of block 0, from byte 1024, on large pages, and in page 30,
    // from byte 0, on small ones.
    const std::uint32_t tablePage = large ? 63 : 30, at = large ? 1024 : 0;
    for (int lane = 0; lane < 4; ++lane) {
        Bytes want = h.ImagePage(0, tablePage);
        if (lane == 2)
            for (std::size_t j = 0; j < tc.entries.size(); ++j) {
                // The bad block fills the upper half of the entry and the replacement the lower,
                // stored low byte first: 10 and 2047 make 0x000A07FF, hence the bytes FF 07 0A 00
                // checked further down.
                const Bytes f = Field((tc.entries[j].first << 16) + tc.entries[j].second, 2);
                std::copy(f.begin(), f.end(), want.begin() + at + 4 * j);
            }
        // The codes cover the 512 bytes that start at the entries, so the entries must be in place
        // by now. On a large page that is the third sector, whose spare part begins at 2048 + 2 *
        // 16 = 2080.
        const Bytes spare = CodedSpare(want.data() + at);
        std::copy(spare.begin(), spare.end(), want.begin() + (large ? 2080 : 512));
        EXPECT_EQ(h.DevicePage(lane, 0, tablePage), want) << "lane " << lane;
    }
    // Only the case with a next block of 2040 has an extra setting, so this picks it out.
    if (tc.extra.size() == 1) {
        EXPECT_EQ(h.Translate(3)[2], 2038u) << "3 -> 2039, listed, -> 2038";
    }
    // Picks the two cases that list blocks 10 and 20. The bytes are spelled out here as a check
    // that does not depend on Field(), and lane 0 shows that one lane's replacements do not move
    // another lane's blocks.
    if (!tc.entries.empty() && tc.entries[0].first == 10) {
        const Bytes page = h.DevicePage(2, 0, tablePage);
        EXPECT_EQ(Bytes(page.begin() + at, page.begin() + at + 4), (Bytes{0xFF, 0x07, 0x0A, 0x00}));
        EXPECT_EQ(h.Translate(10)[2], 2047u);
        EXPECT_EQ(h.Translate(20)[2], 2046u);
        EXPECT_EQ(h.Translate(10)[0], 10u);
    }
    // A reserve of 16 blocks in 2048 begins at block 2032. The two checks pin that border from
    // both sides: 2032 is not selected and 2031 is.
    EXPECT_FALSE(h.Host().IsSelected(1, 2048 - 16));
    EXPECT_TRUE(h.Host().IsSelected(1, 2048 - 17));
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, FennardTable, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase>& i) { return i.param.name; });

TEST(Fennard, OtherMainAreasKeepBlockZeroAndReadNoTable)
{
    // This part's 4096-byte main area: no table layout.
    for (unsigned long detection : {1ul, 2ul}) {
        SchemeHarness h(Case("this_part", Geometry::ThisPart(64, 4), 2, {{{5}, {}, {}, {}}},
                             Required(8, {{"bad block detection", detection}})));
        // The steps are called singly instead of through Run(), because the test looks at the
        // state between them and one setting makes Detect() raise an error.
        h.Construct();
        h.Initialize();
        EXPECT_EQ(h.Scheme()->BB_TableGetNumPages(), 0);
        if (detection == 1) {
            // The table style failed: every socket reported with operation 7.
            HostErrorOf([&] { h.Detect(); });
            EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "BB mark style As error met\n"));
            ASSERT_FALSE(h.Host().FailReports().empty());
            EXPECT_EQ(h.Host().FailReports().back().op, 7);
        } else {
            // With setting 2 the detection goes on without a table and finds the marked block. The
            // 1 in the entry of block 5 is the bit of lane 0, the lane given that bad block.
            EXPECT_FALSE(h.Detect());
            EXPECT_EQ(h.PowerUpTable()[5], 1);
            h.Erase();
            h.Program();
            // With no table layout for this page size, the header page must reach the device
            // exactly as the image has it.
            EXPECT_EQ(h.DevicePage(1, 0, 0), h.ImagePage(0, 0));
        }
        schemetest::ExpectClean(h);
    }
}

struct ReadBackCase {
    const char* name;
    Geometry geo;
    // Counts table slots, of which slots 1 and 2 name no usable block: 5 slots list blocks 100,
    // 106 and 108, and 50 slots list 48 blocks.
    std::uint32_t entries;   // listed on lane 1's device
};

void PrintTo(const ReadBackCase& c, std::ostream* os) { *os << c.name; }

class FennardReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(FennardReadBack, TableOfAProgrammedDevice)
{
    const ReadBackCase& rc = GetParam();
    const Geometry& g = rc.geo;
    const bool large = g.page_words == 2048;
    const std::uint32_t tablePage = large ? 63 : 30, at = large ? 1024 : 0;
    // Swap mode 0 is set on purpose: it turns the header fields big-endian, while the entries
    // planted below stay little-endian and must still be read correctly. The reserve of 64 leaves
    // room for the 50 slots.
    SchemeHarness h(Case(rc.name, g, 4, {}, Required(64, {{"bad block detection", 1}, {"Qor: Data Swap Mode", 0}})));
    h.Construct();
    h.Initialize();
    // If another mark style were in force, the planted pages would not be what is tested, so the
    // test stops here.
    ASSERT_EQ(h.MarkStyle(), BadBlockMgr::BBMARK_TABLE);
    // Lane 1's table: entries for blocks 100, 102, ...; an entry naming a
    // block past the device and an empty one (bytes 2, 3 = FF FF) between.
    Bytes page(g.PageBytes(), 0xFF);
    std::vector<std::uint32_t> listed;
    for (std::uint32_t j = 0; j < rc.entries; ++j) {
        std::uint8_t* e = page.data() + at + 4 * j;
        if (j == 1) {
            e[2] = 0x00;
            e[3] = 0xF0;   // block 0xF000: past the device
            continue;
        }
        if (j == 2) continue;   // FF FF: no entry
        const std::uint32_t b = 100 + 2 * j;
        // Read little-endian from bytes 2 and 3 whatever the swap mode.
        e[0] = 0x12;
        // The replacement half holds filler, 0x3412, which is no block of this device. The result
        // must depend on the bad-block half alone.
        e[1] = 0x34;
        e[2] = static_cast<std::uint8_t>(b);
        e[3] = static_cast<std::uint8_t>(b >> 8);
        listed.push_back(b);
    }
    // A written table page has 0 in its first spare byte; the other lanes'
    // pages list nothing.
    page[g.page_words] = 0;
    Bytes empty(g.PageBytes(), 0xFF);
    // The 0 matters on these lanes too: an erased page does not count as a table, and under strict
    // detection a device without one is refused.
    empty[g.page_words] = 0;
    for (int lane = 0; lane < 4; ++lane) h.SetDevicePage(lane, 0, tablePage, lane == 1 ? page : empty);
    EXPECT_FALSE(h.Detect());
    const auto& table = h.PowerUpTable();
    // Each block is compared, so a block wrongly taken from the out-of-range or the empty slot
    // would show. The value 2 is the bit of lane 1; the other lanes must add nothing.
    for (std::uint32_t b = 0; b < g.dev_blocks; ++b)
        EXPECT_EQ(table[b], skiptest::Contains(listed, b) ? 2 : 0) << "block " << b;
    schemetest::ExpectClean(h);
}

// 50 entries: on a small page the read-back must not take its own copies
// at byte 176 on for later entries.
INSTANTIATE_TEST_SUITE_P(Pages, FennardReadBack,
                         ::testing::Values(ReadBackCase{"small_page", Geometry::SmallPage512(2048, 64), 50},
                                           ReadBackCase{"large_page", Geometry::LargePage2k(2048, 64), 50},
                                           ReadBackCase{"large_page_few", Geometry::LargePage2k(2048, 64), 5}),
                         [](const ::testing::TestParamInfo<ReadBackCase>& i) { return i.param.name; });

TEST(Fennard, ErrorBitLimitsAndTheirLogLines)
{
    {
    SchemeHarness h(Case("limits", Geometry::LargePage2k(128, 8), 4, {},
                         Required(8, {{"Max Error Bits Per Block", 6},
                                      {"No Error Bits Area: Start Block", 2},
                                      {"No Error Bits Area: Num Blocks", 3}})));
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    // A result of -1 means the scheme sets no limit of its own, and 0 means that no error bit is
    // allowed. The area of three blocks from 2 covers 2 to 4, so 1 and 5 test the blocks just
    // outside it.
    EXPECT_EQ(s.TotallyErrorBitsAllowedInBlock(0), 6);
    for (int b : {0, 1, 5, 100}) EXPECT_EQ(s.ErrorBitsAllowedPerSector(b), -1) << b;
    for (int b : {2, 3, 4}) EXPECT_EQ(s.ErrorBitsAllowedPerSector(b), 0) << b;
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Only #6 error-bits allowed at maximum per block\n"));
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "#3 Block(s) from #2 DO NOT allow error-bits\n"));
    schemetest::ExpectClean(h);
    }
    // Without the limit settings both queries must answer -1, so that a missing setting is not
    // mistaken for a limit of 0.
    SchemeHarness none(Case("no_limits", Geometry::LargePage2k(128, 8), 4, {}, Required(8)));
    BadBlockMgr& n = none.Construct();
    none.Initialize();
    EXPECT_EQ(n.TotallyErrorBitsAllowedInBlock(0), -1);
    EXPECT_EQ(n.ErrorBitsAllowedPerSector(0), -1);
    schemetest::ExpectClean(none);
}

TEST(Fennard, LaneWithMoreBadBlocksThanTheRoomFails)
{
    // R = 4 below next block N - 2: room for two replacements.
    SchemeHarness h(Case("room", Geometry::LargePage2k(128, 8), 4, {{{5, 6, 7}, {5, 6}, {}, {}}},
                         Required(4, {{"Qor: Next Block of Reserved Area", 126}})));
    h.Run();
    // The reserve is blocks 124 to 127, and a next block of 126 leaves 125 and 124 to hand out.
    // Lane 0 has three bad blocks and drops out, leaving mask 0xE; the log calls this lane DUT4.
    // Lane 1 uses up both blocks exactly and stays.
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Found too many bad blocks: 3, on DUT4, max allowed is 2 \n"));
    EXPECT_EQ(h.Host().LanesInJob(), 0xEu);
    EXPECT_EQ(h.Translate(5)[1], 125u);
    EXPECT_EQ(h.Translate(6)[1], 124u);
    schemetest::ExpectClean(h);
}

TEST(Fennard, SelfMappedReserveBlockEndsTheWalk)
{
    // The top block alone bad maps onto itself; translating it still ends.
    SchemeHarness h(Case("self", Geometry::LargePage2k(128, 8), 4, {{{127}, {}, {}, {}}}, Required(8)));
    h.Run();
    EXPECT_EQ(h.Translate(127)[0], 127u);
    // The lane stays in the job, as a bad block inside the reserve is no reason to drop it.
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    schemetest::ExpectClean(h);
}

struct Refused {
    const char* name;
    Settings settings;
    // The error text expected for these settings.
    const char* text;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

class FennardRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(FennardRefused, InitializeRaises553)
{
    // The case bounds follow from this geometry of 128 blocks: 129 lies past the device, and a
    // reserve of 8 starts at 120. A next block of 120 would leave no reserve block below it, so it
    // is refused as well.
    boottest::ExpectInitializeRefused(Case(GetParam().name, Geometry::LargePage2k(128, 8), 4, {}, GetParam().settings),
                                      GetParam().text, "bbm\\BBMgr_Fennard_RBA");
}

TEST(Fennard, EveryFailedAllocationEndsTheJobCleanly)
{
    const auto own = boottest::AllocationFailures(Case("alloc", Geometry::LargePage2k(128, 8), 4, {}, Required(8)),
                                                  "bbm\\BBMgr_Fennard_RBA");
    // Eight page buffers, then the bad-block info.
    std::vector<std::string> want(8, "553: No Enough memory allocated\n");
    // The last allocation is reported by an assertion with code 32, not by the 553 message of the
    // page buffers.
    want.push_back("32: assert failed: m_BadBlockInfo_p");
    // Number and order both count in this comparison, so a change to the scheme's allocations
    // means changing the expected list too.
    EXPECT_EQ(own, want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FennardRefused,
    ::testing::Values(
        Refused{"no_manufacturer", {{"Qor: Device ID", 1}, {"Qor: Number of Reserved blocks", 8}},
                "Missed Special Feature 'Qor: Manufactory ID'"},
        Refused{"no_device", {{"Qor: Manufactory ID", 1}, {"Qor: Number of Reserved blocks", 8}},
                "Missed Special Feature 'Qor: Device ID'"},
        Refused{"no_reserve", {{"Qor: Manufactory ID", 1}, {"Qor: Device ID", 1}},
                "Missed Special Feature 'Qor: Number of Reserved blocks'"},
        Refused{"reserve_past_device", Required(129), "the value of 'Qor: Number of Reserved blocks' is over range!"},
        // The table's 64 entries bound the reserve.
        Refused{"reserve_65", Required(65), "the value of 'Qor: Number of Reserved blocks' is over range!"},
        Refused{"next_past_device", Required(8, {{"Qor: Next Block of Reserved Area", 129}}),
                "the value of 'Qor: Next Block of Reserved Area' is over range!"},
        Refused{"next_at_reserve_start", Required(8, {{"Qor: Next Block of Reserved Area", 120}}),
                "the value of 'Qor: Next Block of Reserved Area' is over range!"},
        Refused{"next_in_user_area", Required(8, {{"Qor: Next Block of Reserved Area", 50}}),
                "the value of 'Qor: Next Block of Reserved Area' is over range!"}),
    [](const ::testing::TestParamInfo<Refused>& i) { return i.param.name; });

TEST(Fennard, AcceptedEdgesOfTheSettings)
{
    // A next block equal to the device size is still valid, because replacements start one below
    // it: 128 gives block 127 and 121 gives block 120. The reserve of 64 is the largest accepted.
    for (unsigned long next : {121ul, 128ul}) {
        SchemeHarness h(Case("next", Geometry::LargePage2k(128, 8), 4, {{{2}, {}, {}, {}}},
                             Required(64, {{"Qor: Next Block of Reserved Area", next}})));
        h.Run();
        EXPECT_EQ(h.Translate(2)[0], next - 1);
        schemetest::ExpectClean(h);
    }
}

// ---- random invariants ----

class FennardRandom : public ::testing::TestWithParam<skiptest::SeededCase> {};

TEST_P(FennardRandom, ReplacementsInTheReserve)
{
    const auto& sc = GetParam();
    std::mt19937 rng(sc.seed);
    const Geometry& g = sc.geo;
    // The reserve is 8 to 15 blocks and a lane asks for at most 5 bad ones. The draws share one
    // generator, so adding a draw or changing their order changes the cases the seeds stand for.
    const std::uint32_t r = 8 + rng() % 8;
    SchemeCase c = Case("random", g, 6, {}, Required(r));
    for (auto& lane : c.bad) lane = schemetest::RandomBlocks(rng, 1, g.dev_blocks, rng() % 6);
    SchemeHarness h(c);
    h.Run();
    for (int lane = 0; lane < 4; ++lane) {
        // A lane that has left the job is skipped, as its translations are not under test.
        if (!(h.Host().LanesInJob() & (1u << lane))) continue;
        // Covers the 6 image blocks. A good block may stay where it is, but a moved one must land
        // in the reserve, at block 88 or above for 96 blocks and a reserve of 8, and never on a
        // block listed as bad.
        for (std::uint32_t k = 0; k < 6; ++k) {
            const auto p = h.Translate(k)[static_cast<std::size_t>(lane)];
            EXPECT_FALSE(skiptest::Contains(c.bad[static_cast<std::size_t>(lane)], static_cast<std::uint32_t>(p)));
            if (p != k) {
                EXPECT_GE(p, g.dev_blocks - r);
            }
        }
    }
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, FennardRandom,
                         ::testing::ValuesIn(skiptest::SeededCases({Geometry::LargePage2k(96, 16), Geometry::SmallPage512(96, 16)},
                                                                   {{kFennard, "fennard"}}, 1, 3)),
                         skiptest::SeededCaseName);

}  // namespace
