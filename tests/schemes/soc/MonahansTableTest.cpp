// The relocation layout of every 'NR' scheme through the whole job: each
// lane's table page byte for byte on 8- and 16-bit buses, with and without
// "Spare area", and every logical block on its replacement.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "MonahansTestUtil.h"

namespace {

using namespace montest;

struct TableCase {
    const char* name;
    Code code;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TablePages : public ::testing::TestWithParam<TableCase> {};

// Pool of 6 at the top of 64 blocks (58 ... 63). Lane 0 has no bad block,
// lane 1 two, lane 2 one in the image and one in the pool, lane 3 exactly
// N with two of them in the pool, so that its replacements step over them.
const std::array<std::vector<std::uint32_t>, 4> kBad{{{}, {3, 5}, {2, 61}, {9, 1, 60, 4, 63, 7}}};
constexpr std::uint32_t kN = 6;
constexpr std::uint32_t kBlocks = 64;

TEST_P(TablePages, EveryLaneByteForByte)
{
    const TableCase& t = GetParam();
    for (const Geometry& g : {Geometry::LargePage2k(kBlocks, 12), Geometry::Bus16(kBlocks, 12)}) {
        const std::string name = std::string(t.name) + (g.word_bits == 16 ? " bus16" : " bus8");
        SchemeHarness h(MonCase(name, t.code, g, 8, kBad, kN));
        h.Run();
        EXPECT_TRUE(h.Host().FailReports().empty()) << name;
        const Pool pool{kN, kBlocks};
        ExpectTablePages(h, kBad, pool, t.code);
        for (int lane = 0; lane < 4; ++lane)
            for (std::uint32_t k = 0; k < 8; ++k)
                EXPECT_EQ(h.ProgrammedAt(lane, k), Mapped(kBad[lane], pool, k)) << name << " lane " << lane << " " << k;
        // The lowest bad block gets the top block, a bad pool block is passed over.
        EXPECT_EQ(h.ProgrammedAt(1, 3), 63);
        EXPECT_EQ(h.ProgrammedAt(1, 5), 62);
        EXPECT_EQ(h.ProgrammedAt(3, 1), 62);
        EXPECT_EQ(h.ProgrammedAt(3, 7), 59);
        schemetest::ExpectClean(h);
    }
}

const TableCase kTableCases[] = {
    {"monahans_ecc", {kMonahans, true}},
    {"monahans_plain", {kMonahans, false}},
    {"bch_ecc", {kBch, true}},
    {"bch_plain", {kBch, false}},
    {"atmel_ecc", {kAtmel, true}},
    {"atmel_byte_swap", {kAtmel, true, true}},
    {"atmel_plain", {kAtmel, false}},
    {"internal_ecc", {kInternal, true}},
    {"internal_plain", {kInternal, false}},
    {"internal_v2_count1", {kInternalV2, true}},
    {"internal_v2_count0", {kInternalV2, true, false, 0}},
    {"internal_v2_plain", {kInternalV2, false}},
    {"boot_rom", {kBootRom, false}},
};

INSTANTIATE_TEST_SUITE_P(Schemes, TablePages, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

TEST(TablePages, ParityByteZeroLandsAtTheEndOfItsField)
{
    // Spare 61 (8-bit) or 60 (16-bit) holds parity byte 0, spare 32 or 33
    // parity byte 29.
    for (const Geometry& g : {Geometry::LargePage2k(kBlocks, 12), Geometry::Bus16(kBlocks, 12)}) {
        SchemeHarness h(MonCase("parity_place", {kBootRom, false}, g, 2, {}, kN));
        h.Run();
        const Bytes got = tabletest::Programmed(h, 0, 0, g.pages_per_blk - 1);
        ASSERT_EQ(got.size(), 2112u);
        const Bytes parity = codetest::monahansref::RefBootRom(Bytes(got.begin(), got.begin() + 2080));
        EXPECT_EQ(got[2048 + (g.word_bits == 16 ? 60 : 61)], parity[0]);
        EXPECT_EQ(got[2048 + (g.word_bits == 16 ? 33 : 32)], parity[29]);
        // Spare bytes 62 and 63 stay the image's.
        const Bytes img = h.ImagePage(0, g.pages_per_blk - 1);
        EXPECT_EQ(got[2110], img[2110]);
        EXPECT_EQ(got[2111], img[2111]);
        schemetest::ExpectClean(h);
    }
}

TEST(TablePages, BootRomMapsAsMonahansByDefault)
{
    const std::array<std::vector<std::uint32_t>, 4> bad{{{5}, {1, 2, 3}, {60, 6}, {}}};
    std::vector<std::int64_t> monMap;
    Bytes monTable;
    {
        SchemeHarness mon(MonCase("monahans", {kMonahans, false}, Geometry::LargePage2k(kBlocks, 12), 8, bad, kN));
        mon.Run();
        for (int lane = 0; lane < 4; ++lane)
            for (std::uint32_t k = 0; k < 8; ++k) monMap.push_back(mon.ProgrammedAt(lane, k));
        monTable = tabletest::Programmed(mon, 2, 0, 63);
        schemetest::ExpectClean(mon);
    }

    SchemeHarness rom(MonCase("boot_rom", {kBootRom, false}, Geometry::LargePage2k(kBlocks, 12), 8, bad, kN));
    rom.Run();
    std::vector<std::int64_t> romMap;
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 8; ++k) romMap.push_back(rom.ProgrammedAt(lane, k));
    EXPECT_EQ(romMap, monMap);
    const Bytes romTable = tabletest::Programmed(rom, 2, 0, 63);
    EXPECT_TRUE(std::equal(romTable.begin(), romTable.begin() + 2048 + 32, monTable.begin()));
    schemetest::ExpectClean(rom);
}

TEST(TablePages, BootRomCountsUpFromTheStartBlock)
{
    // 256 blocks, pool of 5 from block 100 upwards (T = 105).
    const std::array<std::vector<std::uint32_t>, 4> bad{{{2, 6}, {3, 100, 101}, {}, {4}}};
    SchemeCase c = MonCase("up", {kBootRom, false}, Geometry::LargePage2k(256, 12), 8, bad, 5);
    c.settings.push_back({"Reserved block direction", 0});
    c.settings.push_back({"RBA area: Start block", 100});
    SchemeHarness h(c);
    h.Run();
    const Pool pool{5, 105, false, 100};
    EXPECT_EQ(h.ProgrammedAt(0, 2), 100);
    EXPECT_EQ(h.ProgrammedAt(0, 6), 101);
    EXPECT_EQ(h.ProgrammedAt(1, 3), 102);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(h.ProgrammedAt(lane, k), Mapped(bad[lane], pool, k));
    ExpectTablePages(h, bad, pool, {kBootRom, false});
    schemetest::ExpectClean(h);
}

TEST(TablePages, ForceFillingLeavesTheTwentyThreePagesErased)
{
    for (unsigned long force : {1ul, 2ul}) {
        SchemeCase c = MonCase("force_ff", {kMonahans, false}, Geometry::LargePage2k(kBlocks, 12), 4, {}, kN);
        c.settings.push_back({"MON: Force filling FF to reserved bad block tables", force});
        SchemeHarness h(c);
        h.Run();
        for (std::uint32_t p = 0; p < 64; ++p) {
            const bool erased = force == 1 && p >= 40 && p <= 62;
            EXPECT_EQ(tabletest::Programmed(h, 0, 0, p).empty(), erased) << "force " << force << " page " << p;
        }
        EXPECT_FALSE(tabletest::Programmed(h, 0, 1, 50).empty()) << "only block 0";
        schemetest::ExpectClean(h);
    }
    // "Boot Rom" has no such option.
    SchemeCase c = MonCase("boot_rom_force", {kBootRom, false}, Geometry::LargePage2k(kBlocks, 12), 4, {}, kN);
    c.settings.push_back({"MON: Force filling FF to reserved bad block tables", 1});
    SchemeHarness h(c);
    h.Run();
    EXPECT_FALSE(tabletest::Programmed(h, 0, 0, 50).empty());
    schemetest::ExpectClean(h);
}

}  // namespace
