// "Skip Nalvey": the partition header page with its BCH parity, the gap
// blocks switched out of programming and the partition-table checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstring>

#include "BchCodes.h"
#include "TableTestUtil.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using tabletest::Bytes;

constexpr unsigned long kId = 0x10B;

struct Part {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t length;
};

// g(x) of degree 104, bit i = coefficient of x^i.
std::bitset<105> Generator()
{
    const char* hex = "115F914E07B0C138741C5C4FB23";
    std::bitset<105> g;
    const std::size_t n = std::strlen(hex);
    for (std::size_t i = 0; i < n; ++i) {
        const char ch = hex[n - 1 - i];
        const unsigned v = ch <= '9' ? static_cast<unsigned>(ch - '0') : static_cast<unsigned>(ch - 'A' + 10);
        for (unsigned b = 0; b < 4; ++b)
            if (4 * i + b < 105) g[4 * i + b] = (v >> b) & 1u;
    }
    return g;
}

// M(x) x^104 mod g(x), one message bit per shift of a 104-stage register,
// bit 7 of byte 0 first; parity byte 0 bit 7 = coefficient of x^103.
Bytes RefParity(const std::uint8_t* data)
{
    static const std::bitset<105> g = Generator();
    std::bitset<104> reg;
    std::bitset<104> low;
    for (unsigned i = 0; i < 104; ++i) low[i] = g[i];
    for (std::size_t i = 0; i < 512; ++i)
        for (int b = 7; b >= 0; --b) {
            const bool fb = (((data[i] >> b) & 1u) != 0) != reg[103];
            reg <<= 1;
            if (fb) reg ^= low;
        }
    Bytes out(13, 0);
    for (unsigned k = 0; k < 104; ++k)
        if (reg[103 - k]) out[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
    return out;
}

std::vector<Part> NineParts()
{
    std::vector<Part> p;
    for (std::uint32_t j = 0; j < 9; ++j) p.push_back({100 * j, 100 * j + 99, j == 0 ? 90 : 100 - j});
    return p;
}

SchemeCase Case(const char* name, Geometry g, std::uint32_t img, const std::vector<Part>& parts,
                std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF)
{
    SchemeCase c = skiptest::MakeCase(name, kId, g, img, std::move(bad), lanes);
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const std::string p = "QMP Partition " + std::to_string(n + 1);
        c.settings.push_back({p + " Start", parts[n].start});
        c.settings.push_back({p + " End", parts[n].end});
        c.settings.push_back({p + " Length", parts[n].length});
    }
    return c;
}

// The 428-byte header of a lane, from the partitions and the lane's bad
// blocks alone.
Bytes ExpectedHeader(const Geometry& g, const std::vector<Part>& parts, const std::vector<std::uint32_t>& bad)
{
    const std::uint64_t bs = static_cast<std::uint64_t>(g.pages_per_blk) * g.page_words * g.WordBytes();
    static const char* names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "NalveyFS"};
    Bytes h(428, 0);
    tabletest::SetLe32(h, 0, 0xB005F1AD);
    tabletest::SetLe32(h, 4, 9);
    std::uint64_t start = 0;
    for (std::uint32_t j = 0; j < 9; ++j) {
        const std::uint64_t first = j == 0 ? skiptest::NthGoodFrom(bad, 0, parts[0].start) : start / bs;
        if (j == 0) start = first * bs;
        const std::uint64_t last = skiptest::NthGoodFrom(bad, 0, parts[j].end);
        const std::uint64_t size = (last - first + 1) * bs;
        tabletest::SetLe32(h, 8 + 28 * j, static_cast<std::uint32_t>(start));
        tabletest::SetLe32(h, 12 + 28 * j, static_cast<std::uint32_t>(parts[j].length * bs));
        tabletest::SetLe32(h, 16 + 28 * j, static_cast<std::uint32_t>(size));
        std::memcpy(&h[20 + 28 * j], names[j], std::strlen(names[j]));
        start += size;
    }
    return h;
}

Bytes ExpectedHeaderPage(const Geometry& g, const std::vector<Part>& parts, const std::vector<std::uint32_t>& bad)
{
    const std::uint32_t main = g.page_words * g.WordBytes();
    const std::uint32_t spare = g.spare_words * g.WordBytes();
    Bytes page(g.PageBytes(), 0xFF);
    const Bytes head = ExpectedHeader(g, parts, bad);
    std::copy(head.begin(), head.end(), page.begin());
    page[main + 1] = 0x85;
    page[main + 2] = 0x19;
    for (std::uint32_t j = 0; j < 4; ++j) {
        const Bytes par = RefParity(&page[j * main / 4]);
        std::copy(par.begin(), par.end(), page.begin() + main + 3 + j * spare / 4);
    }
    return page;
}

TEST(Nalvey, ParityOfZerosAndTheSharedEncoder)
{
    const Bytes zeros(512, 0);
    EXPECT_EQ(RefParity(zeros.data()), Bytes(13, 0));
    Bytes data(512);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    Bytes parity(13, 0xEE);
    ASSERT_EQ(bch_ecc(data.data(), 512, parity.data(), 13, 8), 0);
    EXPECT_EQ(parity, RefParity(data.data()));
}

TEST(Nalvey, HeaderPagesOfThisPartByteForByte)
{
    const Geometry g = Geometry::ThisPart(2048, 40);
    const auto parts = NineParts();
    SchemeHarness h(Case("header", g, 1, parts, {{{}, {5}, {150, 99, 899}, {0}}}, 0x7));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(testsupport::ConsoleHas("m_blocksize = 0x40000"));
    ASSERT_FALSE(h.Detect());
    for (int lane = 0; lane < 3; ++lane) {
        const Bytes got = tabletest::PageFor(h, lane, 0, 0);
        EXPECT_EQ(tabletest::FirstDiff(got, ExpectedHeaderPage(g, parts, h.Case().bad[lane])), -1) << lane;
    }
    // Literal bytes: a socket with bad block 5 inside partition 1 has 101
    // blocks there, and partition 2 starts one block later.
    const Bytes one = tabletest::PageFor(h, 1, 0, 0);
    const Bytes magic = {0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(magic.begin(), magic.end(), one.begin()));
    EXPECT_EQ(tabletest::Le32(&one[12]), 90u * 0x40000);
    EXPECT_EQ(tabletest::Le32(&one[16]), 101u * 0x40000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&one[20])), "boot1");
    EXPECT_EQ(tabletest::Le32(&one[36]), 101u * 0x40000);
    EXPECT_EQ(tabletest::Le32(&(tabletest::PageFor(h, 0, 0, 0))[36]), 100u * 0x40000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&one[8 + 28 * 8 + 12])), "NalveyFS");
    EXPECT_TRUE(std::all_of(one.begin() + 260, one.begin() + 428, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(one[428], 0xFF);
    EXPECT_EQ(one[4096], 0xFF);
    EXPECT_EQ(one[4097], 0x85);
    EXPECT_EQ(one[4098], 0x19);
    // Pages other than page 0 of block 0 come from the image.
    EXPECT_EQ(tabletest::PageFor(h, 1, 0, 1), h.ImagePage(0, 1));
    schemetest::ExpectClean(h);
}

TEST(Nalvey, GapsAndTailAreSwitchedOut)
{
    SchemeHarness h(Case("gaps", Geometry::ThisPart(2048, 40), 1, {{0, 99, 90}, {100, 199, 100}}));
    h.Construct();
    h.Initialize();
    std::vector<std::string> want;
    for (unsigned long b = 2047; b >= 200; --b) want.push_back("map 1 block " + std::to_string(b) + " out");
    for (unsigned long b = 99; b >= 90; --b) want.push_back("map 1 block " + std::to_string(b) + " out");
    want.push_back("map 1 block 0 in");
    EXPECT_EQ(h.Host().SelectionChanges(), want);
    // The header needs all nine partitions: partition 3's end is unset.
    EXPECT_EQ(skiptest::HostErrorOf([&] { h.Detect(); }).code, 40);
    schemetest::ExpectClean(h);
}

TEST(Nalvey, PartitionsThatAreNotContiguousAreRefused)
{
    SchemeHarness h(Case("gap_table", Geometry::ThisPart(2048, 40), 1, {{0, 99, 90}, {101, 199, 90}}));
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    const auto& log = h.Host().JobLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "BBMgr_Skip_Nalvey::Initialize===> Partition table check failed!");
    EXPECT_EQ(log.back(), "Partition 1 start 101 not contiguous with Parition 0 end 99\n");
    schemetest::ExpectClean(h);
}

TEST(Nalvey, PartitionEndingBeforeItsStartIsRefused)
{
    // Contiguous by the table check, but partition 1 ends before it starts:
    // its physical size would be a wrapped count.
    std::vector<Part> parts = {{0, 99, 90}, {100, 50, 10}, {51, 150, 10}};
    for (std::uint32_t j = 3; j < 9; ++j) parts.push_back({100 * j - 149, 100 * j - 50, 10});
    SchemeHarness h(Case("backwards", Geometry::ThisPart(2048, 40), 1, parts));
    h.Construct();
    h.Initialize();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Detect(); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    EXPECT_EQ(h.Host().JobLog().back(), "Partition 1 end 50 lies before its start");
    schemetest::ExpectClean(h);
}

TEST(Nalvey, OverlapsAndHolesSwitchOutNothingWrapped)
{
    // Partition 1's length runs past partition 2's start, partition 4 is
    // used while 3 is not, and all sixteen partitions are used in a second
    // case: no wrapped count and no read past the table.
    {
        SchemeHarness h(Case("overlap", Geometry::ThisPart(256, 8), 1,
                             {{0, 9, 30}, {10, 19, 5}, {0xFFFFFFFF, 0xFFFFFFFF, 0}, {40, 49, 5}}));
        h.Construct();
        h.Initialize();
        const auto& changes = h.Host().SelectionChanges();
        std::vector<std::string> want;
        for (unsigned long b = 255; b >= 45; --b) want.push_back("map 1 block " + std::to_string(b) + " out");
        for (unsigned long b = 255; b >= 15; --b) want.push_back("map 1 block " + std::to_string(b) + " out");
        want.push_back("map 1 block 0 in");
        EXPECT_EQ(changes, want);
        schemetest::ExpectClean(h);
    }

    std::vector<Part> all;
    for (std::uint32_t n = 0; n < 16; ++n) all.push_back({10 * n, 10 * n + 9, 10});
    SchemeHarness full(Case("sixteen", Geometry::ThisPart(256, 8), 1, all));
    full.Construct();
    full.Initialize();
    std::vector<std::string> tail;
    for (unsigned long b = 255; b >= 160; --b) tail.push_back("map 1 block " + std::to_string(b) + " out");
    tail.push_back("map 1 block 0 in");
    EXPECT_EQ(full.Host().SelectionChanges(), tail);
    schemetest::ExpectClean(full);
}

TEST(Nalvey, PagesTooSmallForTheParityAreRefused)
{
    SchemeHarness h(Case("512", Geometry::SmallPage512(64, 4), 1, NineParts()));
    h.Construct();
    EXPECT_EQ(skiptest::HostErrorOf([&] { h.Initialize(); }).code, 552);
    schemetest::ExpectClean(h);
}

std::vector<Part> SmallParts()
{
    // Nine partitions of four blocks over blocks 0-35, three used each.
    std::vector<Part> p;
    for (std::uint32_t j = 0; j < 9; ++j) p.push_back({4 * j, 4 * j + 3, 3});
    return p;
}

TEST(Nalvey, JobOnTwoKilobytePages)
{
    const Geometry g = Geometry::LargePage2k(48, 6);
    const auto parts = SmallParts();
    const SchemeCase c = Case("2k", g, 40, parts, {{{}, {2}, {17, 30}, {1, 5, 9}}});
    SchemeHarness h(c);
    h.Run();
    ASSERT_EQ(h.Host().LanesInJob(), 0xFu);
    for (int lane = 0; lane < 4; ++lane) {
        ASSERT_EQ(h.ProgrammedAt(lane, 0), 0);
        EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 0, 0), ExpectedHeaderPage(g, parts, c.bad[lane])),
                  -1)
            << lane;
        // Spare quarters of 16 bytes: parity in 3-15, 19-31, 35-47, 51-63.
        const Bytes page = tabletest::Programmed(h, lane, 0, 0);
        EXPECT_EQ(page[2048 + 16], 0xFF);
        EXPECT_EQ(page[2048 + 17], 0xFF);
        // The last block of each partition is switched out, as are 36 up.
        for (std::uint32_t j = 0; j < 9; ++j) EXPECT_EQ(h.ProgrammedAt(lane, 4 * j + 3), -1) << j;
        EXPECT_EQ(h.ProgrammedAt(lane, 36), -1);
        EXPECT_EQ(h.ProgrammedAt(lane, 5), skiptest::NthGoodFrom(c.bad[lane], 0, 5));
    }
    schemetest::ExpectClean(h);
}

TEST(Nalvey, RandomBadBlocksKeepTheInvariants)
{
    const auto parts = SmallParts();
    const auto check = [&parts](SchemeHarness& h) {
        const Geometry& g = h.Case().geo;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
            EXPECT_EQ(tabletest::FirstDiff(tabletest::Programmed(h, lane, 0, 0),
                                           ExpectedHeaderPage(g, parts, h.Case().bad[lane])),
                      -1)
                << h.Case().name << " lane " << lane;
        }
    };
    tabletest::RandomInvariants("this_part", Case("", Geometry::ThisPart(48, 6), 40, parts), 4, {}, check);
    tabletest::RandomInvariants("2k", Case("", Geometry::LargePage2k(48, 6), 40, parts), 4, {}, check);
    tabletest::RandomInvariants("bus16", Case("", Geometry::Bus16(48, 6), 40, parts), 4, {}, check);
}

}  // namespace
