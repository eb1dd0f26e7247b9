// "Generic Multiple Partition", "X-Loader Skip" and "NFC MPF" through the
// scheme harness: the whole device switched out and the data switched back
// in with one commit, the Start and Length checks before any change, the
// maps and shortage line, the mark arrays and the zero fill of NFC MPF.
#include <gtest/gtest.h>

#include "BBMgr_GenericMPF.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;

Geometry Full() { return Geometry::ThisPart(2048); }

// The parameter is the scheme id, so each test below runs three times and has to hold for the
// three schemes alike.
class GenericFamily : public ::testing::TestWithParam<unsigned long> {};

std::string FamilyName(const ::testing::TestParamInfo<unsigned long>& i)
{
    return i.param == kGeneric ? "generic" : i.param == kXLoader ? "xloader" : "nfc";
}

TEST_P(GenericFamily, AllOutThenDataInWithOneCommit)
{
    // A part reads Start, End, Length, so {10, 20, 5} spans 10 to 20 with data on its first five
    // blocks. The bad lists go by lane; here only lane 0 has one, block 12.
    SchemeHarness h(
        PartCase("generic-10-20-5", GetParam(), Full(), 0, QmpSettings({{10, 20, 5}}), {{{12}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    // The changes are compared as an ordered list: 2048 blocks go out first, then 10 to 14 come
    // in, which makes 2053 entries. Switching in before the full sweep would leave the data blocks
    // out again.
    std::vector<std::string> want;
    for (std::uint32_t b = 0; b < 2048; ++b) want.push_back("map 1 block " + std::to_string(b) + " out");
    for (std::uint32_t b = 10; b < 15; ++b) want.push_back("map 1 block " + std::to_string(b) + " in");
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    EXPECT_EQ(h.Host().Commits(), 1u);
    EXPECT_EQ(Unselected(h.Host(), 2048), Join({Blocks(0, 9), Blocks(15, 2047)}));
    EXPECT_FALSE(h.Detect());
    // Lane 0 skips bad block 12, so logical 12 lands on 13 and 14 on 15. The shift carries on
    // beyond the data, and logical 20 lands on 21, one block past the partition's End.
    const std::pair<std::uint32_t, unsigned long> map[] = {{10, 10}, {11, 11}, {12, 13}, {14, 15}, {20, 21}};
    for (auto [k, p] : map) EXPECT_EQ(h.Translate(k)[0], p) << k;
    // The map covers logical 10 to 20 with both ends included; a logical block just outside
    // answers kUnused rather than an identity mapping.
    EXPECT_EQ(h.Translate(9)[0], kUnused);
    EXPECT_EQ(h.Translate(21)[0], kUnused);
    schemetest::ExpectClean(h);
}

TEST_P(GenericFamily, PartitionsInAnyOrder)
{
    // The higher partition comes first. Both have room: lane 2 loses 42 to 44 and still has seven
    // good blocks for six of data, and lane 0 loses 11 and has nine for eight.
    const std::vector<Part> parts = {{40, 49, 6}, {10, 19, 8}};
    SchemeHarness h(PartCase("generic-unordered", GetParam(), Geometry::ThisPart(64), 64, QmpSettings(parts),
                             {{{11}, {}, {42, 43, 44}, {}}}));
    h.Run();
    ExpectPartitionLayout(h, parts);
    schemetest::ExpectClean(h);
}

TEST_P(GenericFamily, LengthZeroSelectsNothingButIsMapped)
{
    // Selection follows Length while the map follows Start and End. With Length 0 all 64 blocks
    // stay switched out, yet logical 15 still skips lane 0's bad block and answers 16.
    SchemeHarness h(PartCase("generic-length0", GetParam(), Geometry::ThisPart(64), 0, QmpSettings({{10, 20, 0}}),
                             {{{15}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 64), Blocks(0, 63));
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(10)[0], 10u);
    EXPECT_EQ(h.Translate(15)[0], 16u);
    schemetest::ExpectClean(h);
}

TEST_P(GenericFamily, ShortageLineNamesTheDut)
{
    // The second partition has ten blocks and ten of data, so it has no reserve, and bad block 31
    // leaves lane 2 one short. The log counts partitions from 0, hence "partition 1", and mask 0x4
    // is lane 2's bit.
    SchemeHarness h(PartCase("generic-short", GetParam(), Geometry::ThisPart(64), 0,
                             QmpSettings({{10, 20, 10}, {30, 39, 10}}), {{{}, {}, {31}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x4, "Not enough blocks in partition 1 on DUT2 \n");
    schemetest::ExpectClean(h);
}

TEST_P(GenericFamily, EndOfDataOnTheDeviceEndIsAccepted)
{
    // Start plus Length is 2040 + 8 = 2048, exactly the device size, and passes. The
    // data_past_device case below has one block more and is refused.
    SchemeHarness h(PartCase("generic-edge", GetParam(), Full(), 0, QmpSettings({{2040, 2047, 8}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 2048), Blocks(0, 2039));
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Schemes, GenericFamily, ::testing::Values(kGeneric, kXLoader, kNfc), FamilyName);

class GenericError : public ::testing::TestWithParam<InitErrorCase> {};

TEST_P(GenericError, RaisedBeforeAnySelectionChange) { ExpectInitError(GetParam(), "bbm\\BBMgr_GenericMPF"); }

// Several cases break more than one rule, so the expected text also fixes the order of the checks:
// Start 2049 with End 2047 must give the Start message, not the one about Start after End. In
// length_wraps, 10 + 0xFFFFFFF8 is 2 in 32 bits, so a plain sum would slip under the device size.
// The overlap case shares only block 40, which counts because End belongs to the partition.
INSTANTIATE_TEST_SUITE_P(Cases, GenericError,
                         ::testing::Values(InitErrorCase{"end_past_device", kGeneric, QmpSettings({{0, 2048, 1}}),
                                                         "Partition End Address exceeds device size."},
                                           InitErrorCase{"start_negative", kGeneric,
                                                         QmpSettings({{0, 9, 5}, {0x80000000u, 20, 1}}),
                                                         "Partition Start Address is invalid value."},
                                           InitErrorCase{"start_above_device", kGeneric, QmpSettings({{2049, 2047, 0}}),
                                                         "Partition Start Address is invalid value."},
                                           InitErrorCase{"data_past_device", kGeneric, QmpSettings({{2040, 2047, 9}}),
                                                         "Partition Length is invalid value."},
                                           InitErrorCase{"length_wraps", kGeneric, QmpSettings({{10, 20, 0xFFFFFFF8u}}),
                                                         "Partition Length is invalid value."},
                                           InitErrorCase{"start_after_end", kGeneric, QmpSettings({{30, 20, 0}}),
                                                         "QMP Partition 1 Start lies after its End."},
                                           InitErrorCase{"length_past_size", kGeneric, QmpSettings({{10, 20, 12}}),
                                                         "QMP Partition 1 Length exceeds the partition."},
                                           InitErrorCase{"overlap", kGeneric, QmpSettings({{40, 49, 5}, {10, 40, 5}}),
                                                         "QMP Partition 2 overlaps QMP Partition 1."}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- mark arrays ----

struct MarkCase {
    const char* name;
    unsigned long id;
    Geometry geo;
    // What HasSpecialBBmark must answer; the array is compared even where this is false.
    bool offered;
    std::vector<unsigned short> codes;  // up to and including the end code
};

class GenericMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(GenericMarks, EntryByEntry)
{
    const MarkCase& mc = GetParam();
    SchemeHarness h(PartCase(mc.name, mc.id, mc.geo, 0, QmpSettings({{1, 9, 5}})));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Scheme()->HasSpecialBBmark(), mc.offered);
    const unsigned short* a = h.Scheme()->GetSpecialBBmark();
    ASSERT_NE(a, nullptr);
    // The array comes as a bare pointer with no length, so the expected list decides how many
    // entries are read and must not be longer than the scheme's own array.
    EXPECT_EQ(std::vector<unsigned short>(a, a + mc.codes.size()), mc.codes);
    EXPECT_EQ(h.Scheme()->FillBadBlocksWithZeros(), mc.id == kNfc ? 1 : 0);
    schemetest::ExpectClean(h);
}

std::vector<unsigned short> Nfc8()
{
    // Entries 0 and 53 carry code 3, entry 54 is the end code, and those between stay 0.
    std::vector<unsigned short> v(55, 0);
    v[0] = v[53] = 3;
    v[54] = 15;
    return v;
}

// The page size counts words: 256 words of 16 bits are 512 bytes.
Geometry Bus16Small() { return {64, 32, 256, 8, 16, 8}; }

INSTANTIATE_TEST_SUITE_P(
    Cases, GenericMarks,
    ::testing::Values(MarkCase{"generic_this_part", kGeneric, Geometry::ThisPart(64), false, {3, 0, 0, 0, 0, 3, 15}},
                      MarkCase{"xloader_this_part", kXLoader, Geometry::ThisPart(64), false, {3, 0, 0, 0, 0, 3, 15}},
                      MarkCase{
                          "generic_small_page", kGeneric, Geometry::SmallPage512(64), true, {3, 0, 0, 0, 0, 3, 15}},
                      MarkCase{"generic_bus16", kGeneric, Bus16Small(), true, {1, 0, 0, 0, 0, 1, 15}},
                      MarkCase{"nfc_this_part", kNfc, Geometry::ThisPart(64), true, Nfc8()},
                      MarkCase{"nfc_bus16", kNfc, Bus16Small(), true, {1, 0, 0, 0, 0, 1, 15}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(GenericMarks, NfcRefusesAnOddBusWidthAtConstruction)
{
    // The fifth field is the bus width, here 32. The refusal comes out of Construct, so Initialize
    // is never reached, unlike the partition checks above.
    SchemeHarness h(PartCase("nfc-width", kNfc, {64, 32, 512, 16, 32, 8}, 0, QmpSettings({{1, 9, 5}})));
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Construct(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "device data width specified niether 16 nor 8!?");
    schemetest::ExpectClean(h);
}

}  // namespace
