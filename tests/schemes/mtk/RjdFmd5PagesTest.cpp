// The FMD 5 pages of the RJD layouts byte for byte: the mapping table of
// a region with replaced data blocks in several reserve groups, the
// block-table indices the code-area pages name, the FS partition of
// feature mode 1 as the FS disk, and the records V306 clears for new
// devices.
#include <gtest/gtest.h>

#include "RjdPageCheck.h"

namespace rjdtest {
namespace {

// FMD 5: the mapping table of S = 512 bytes with three replaced data
// blocks of groups 0, 0 and 2, and a chain of two in group 1.
TEST(RjdPages, Fmd5MappingTable)
{
    const Layout l = Fmd5();
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{40, 41, 42, 43, 47}, {}, {}, {}}};
    SchemeHarness h(MakeRjdCase("fmd5 table", kRjd, Part2(64), l, bad));
    WriteFmd5(h, l, Fmd5Region());
    Map(h);
    // Ordinals: reserve index div GroupNum (4/3, 6/3, 5/3, then 7/3 and
    // 10/3 for the chain); use counts = ordinal + 1, the later record wins.
    ExpectPage(h, 0, 9, 0, Expected(h, 9, 0, [&](Bytes& p) {
                   const std::uint32_t ord[4] = {1, 2, 1, 3};
                   for (int j = 0; j < 4; ++j) tabletest::SetLe16(p, 2 * j, ord[j]);
                   tabletest::SetLe16(p, 496, 3);
                   tabletest::SetLe16(p, 498, 4);
                   tabletest::SetLe16(p, 500, 2);
               }, true, false));
    // Without replacements the page is the image's but for its FS spare.
    ExpectPage(h, 1, 9, 0, Expected(h, 9, 0, [](Bytes&) {}, true, false));
    ExpectImagePage(h, 9, 1);
    // The list page names block-table indices.
    bool built = false;
    EXPECT_EQ(Le32(Got(h, 0, 4, 1, &built), 8), 2u);
}


// FMD 5 in feature mode 1: partition 5 (attribute 0x04) is the FS disk;
// the block table has five entries skipped before partition 3, and the
// pages name block-table indices.
Layout Fmd5Mode1()
{
    Layout l;
    l.fmd = 0x500;
    l.feature = 1;
    l.mapOffset = 16;
    l.parts = {{2, 2}, {4, 2}, {6, 2}, {8, 3}, {11, 2}, {13, 6, 0x04}};
    l.exBlock = 5u << 16 | 4u;
    l.exAddr = 0;
    return l;
}

void WriteFmd5Mode1(SchemeHarness& h)
{
    EditImage(h, [&](Bytes& img) {
        const Geometry& g = h.Case().geo;
        std::vector<std::uint32_t> table(21);
        for (std::uint32_t i = 0; i < 21; ++i) table[i] = i;
        WriteBlockTable(img, g, 16, table);
        WriteDescriptor(img, g, 13,
                        {1, 1, 4, 4, 512,
                         {Entry(30, 0), Entry(31, 0), Entry(32, 0), Entry(33, 0), Entry(34, 0), Entry(35, 0), Entry(36, 0)}});
    });
}

TEST(RjdPages, Fmd5Mode1FileSystemPartitionAndIndexPages)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{30}, {}, {}, {}}};
    SchemeHarness h(MakeRjdCase("fmd5 mode 1", kRjd, Part4(64), Fmd5Mode1(), bad));
    WriteFmd5Mode1(h);
    Map(h);
    const std::uint32_t code[] = {0, 1, 2, 3, 4, 5, 11, 12, 13, 14, 15};
    for (std::uint32_t L = 2; L < 13; ++L) EXPECT_EQ(h.Translate(L)[1], code[L - 2]) << L;
    EXPECT_EQ(h.Translate(14)[0], 36u);
    EXPECT_EQ(h.Translate(15)[0], 34u);
    EXPECT_EQ(h.Translate(15)[1], 30u);
    EXPECT_FALSE(h.Host().IsSelected(1, 13));
    for (std::uint32_t b = 19; b < 64; ++b) EXPECT_FALSE(h.Host().IsSelected(1, b)) << b;
    ExpectPage(h, 0, 14, 0, Expected(h, 14, 0, [](Bytes& p) {
                   tabletest::SetLe16(p, 0, 4);     // reserve index 4 of one group
                   tabletest::SetLe16(p, 496, 5);
               }, true, false));
    // The ex-header names partition 1's block-table indices 2 and 3.
    ExpectPage(h, 0, 4, 0, Expected(h, 4, 0, [](Bytes& p) {
                   Put32(p, 32, 2);
                   Put32(p, 36, 3);
                   Put32(p, 72, 3);
               }));
}

// V306 clears the replacement records of new devices; RJD keeps them
// until the next mapping.
TEST(RjdPages, V306NewDevicesClearTheReplacementRecords)
{
    for (unsigned long id : {kRjd, kV306}) {
        const std::array<std::vector<std::uint32_t>, 4> bad = {{{30}, {}, {}, {}}};
        SchemeHarness h(MakeRjdCase("new devices", id, Part4(64), Fmd5Mode1(), bad));
        WriteFmd5Mode1(h);
        Map(h);
        h.Scheme()->NewDevicesNotify();
        const Bytes records = Expected(h, 14, 0, [](Bytes& p) {
            tabletest::SetLe16(p, 0, 4);
            tabletest::SetLe16(p, 496, 5);
        }, true, false);
        ExpectPage(h, 0, 14, 0, id == kV306 ? Expected(h, 14, 0, [](Bytes&) {}, true, false) : records);
    }
}

}  // namespace
}  // namespace rjdtest
