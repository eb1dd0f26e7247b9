// "Samsung GBBM2.2 For ZUN File" (0x4D): the guarded partition list and
// its byte counts, one-part maps, the 4-byte large-page code, the PCB
// pages of each geometry and their read-back.
#include <gtest/gtest.h>

#include <cstdio>

#include "Gbbm22Base.h"
#include "SamsungTestUtil.h"

namespace {

using namespace samsungtest;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kId = 0x4D;
constexpr const char* kFormat = "Partition Table Format start size";

SchemeCase ZunCase(std::string name, Geometry g, std::uint32_t image, const Areas& a, skiptest::BadLists bad = {},
                   const std::vector<Partition>& parts = {}, unsigned long format = 0)
{
    SchemeCase c = schemetest::MakeCase(std::move(name), kId, g, image, std::move(bad));
    c.settings = PartitionSettings(parts);
    for (const auto& s : AreaSettings(a)) c.settings.push_back(s);
    c.settings.push_back({kFormat, format});
    return c;
}

Gbbm22Base* Scheme(SchemeHarness& h) { return static_cast<Gbbm22Base*>(h.Scheme()); }

Bytes PartiImage(SchemeHarness& h, int lane)
{
    const unsigned char* p = Scheme(h)->PageImage(Gbbm22Base::kParti, lane);
    return Bytes(p, p + h.Case().geo.PageBytes());
}

std::string LastInfoLine(unsigned long n, const Partition& p)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "Last partition info = %lu, ID = %4lX, Attribute = %4lX, Start = %4lX, m_Length = %4lX, \n", n, p.id,
                  p.attribute, p.start, p.length);
    return text;
}

constexpr Areas kSmall{16, 48, 16, 0};

TEST(GbbmZun, PartitionListEndsAtTheFirstMissingSetting)
{
    struct Row {
        const char* name;
        std::vector<Partition> parts;
        std::uint32_t count;   // m_partition_num
    };
    const Row rows[] = {
        {"three", {{0x100, 1, 0, 0x10}, {0x200, 2, 0x10, 0x10}, {0x300, 3, 0x20, 0x8}}, 3},
        {"zero_starts", {{0x100, 1, 0, 0x10}, {0x200, 2, 0, 0x10}, {0x300, 3, 0x20, 0x8}}, 2},
    };
    for (const Row& r : rows) {
        SchemeHarness h(ZunCase(r.name, Geometry::SmallPage512(64), 64, kSmall, {}, r.parts));
        h.Run();
        const auto& log = h.Host().JobLog();
        EXPECT_TRUE(skiptest::LogHas(log, "Partition info number is 3 \n")) << r.name;
        EXPECT_TRUE(skiptest::LogHas(log, LastInfoLine(3, r.parts[2]))) << r.name;
        EXPECT_EQ(Scheme(h)->PartitionCount(), r.count) << r.name;
        EXPECT_TRUE(skiptest::ConsoleHas("m_partition_num = " + std::to_string(r.count)));
        const Bytes p = PartiImage(h, 0);
        EXPECT_EQ(Bytes(p.begin(), p.begin() + 8), Bytes({'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'}));
        EXPECT_EQ(tabletest::Le32(p.data() + 8), 0x00011000u);
        EXPECT_EQ(tabletest::Le32(p.data() + 12), r.count);
        for (std::uint32_t j = 0; j < r.count; ++j) {
            EXPECT_EQ(tabletest::Le32(p.data() + 16 + 16 * j), r.parts[j].id) << r.name << j;
            EXPECT_EQ(tabletest::Le32(p.data() + 24 + 16 * j), r.parts[j].start) << r.name << j;
        }
        EXPECT_EQ(p[16 + 16 * r.count], 0xFF);
        schemetest::ExpectClean(h);
    }
}

TEST(GbbmZun, NoPartitionsAndAFullList)
{
    {
        SchemeHarness h(ZunCase("none", Geometry::SmallPage512(64), 64, kSmall));
        h.Run();
        // No entry was read: the line shows zeros, and the one entry of the
        // table is zeros too.
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Partition info number is 0 \n"));
        EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), LastInfoLine(0, {0, 0, 0, 0})));
        EXPECT_EQ(Scheme(h)->PartitionCount(), 1u);
        const Bytes p = PartiImage(h, 0);
        EXPECT_EQ(Bytes(p.begin() + 16, p.begin() + 32), Bytes(16, 0x00));
        schemetest::ExpectClean(h);
    }
    {
        std::vector<Partition> all;
        for (unsigned long j = 0; j < 31; ++j) all.push_back({j + 1, 0, 0x10 * (j + 1), 0x10});
        SchemeHarness h(ZunCase("all", Geometry::SmallPage512(64), 64, kSmall, {}, all));
        h.Run();
        // All Starts nonzero: the count stops at the table's 31 entries.
        EXPECT_EQ(Scheme(h)->PartitionCount(), 31u);
        EXPECT_FALSE(skiptest::LogHas(h.Host().JobLog(), "Partition info number is 31 \n"));
        const Bytes p = PartiImage(h, 2);
        EXPECT_EQ(tabletest::Le32(p.data() + 12), 31u);
        EXPECT_EQ(tabletest::Le32(p.data() + 16 + 16 * 30), 31u);
        EXPECT_EQ(Bytes(p.begin() + 512, p.begin() + 528), Bytes(16, 0xFF)) << "the spare is untouched";
        schemetest::ExpectClean(h);
    }
}

TEST(GbbmZun, ByteCountsBecomeBlocks)
{
    const Geometry g = Geometry::LargePage2k(48, 10);
    {
        SchemeHarness h(ZunCase("bytes", g, 28, {16, 32, 16, 0}, {}, {{1, 0, 0x40000, 0x60000}, {2, 0, 0x1FFFF, 1}}, 1));
        h.Run();
        const Bytes p = PartiImage(h, 0);
        EXPECT_EQ(tabletest::Le32(p.data() + 24), 2u);
        EXPECT_EQ(tabletest::Le32(p.data() + 28), 3u);
        EXPECT_EQ(tabletest::Le32(p.data() + 40), 0u) << "rounded down";
        schemetest::ExpectClean(h);
    }

    SchemeHarness m(ZunCase("no_format", g, 28, {16, 32, 16, 0}));
    m.Host().ClearSetting(kFormat);
    m.Construct();
    m.Initialize();
    const sim::HostError e = skiptest::HostErrorOf([&] { m.Detect(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Missing parameter: Partition Table Format start size");
    schemetest::ExpectClean(m);
}

TEST(GbbmZun, LargePagesCarryTheFourByteCode)
{
    const Geometry g = Geometry::LargePage2k(48, 10);
    SchemeHarness h(ZunCase("large", g, 28, {16, 32, 16, 0}, {{{10, 20}, {}, {}, {}}}, {{7, 1, 0, 4}}));
    h.Run();
    const std::uint32_t main = MainBytes(g), D = 12;
    auto withSpare = [&](Bytes page) {
        PutLargeSpareMark(page, main);
        EccGen3(page.data(), true);
        unsigned ones = 0;
        for (std::size_t i = 0; i < 512; ++i)
            for (unsigned k = 0; k < 8; ++k) ones += (page[i] >> k) & 1u;
        for (int i = 0; i < 3; ++i) page[main + 8 + i] = ecc_gen[i];
        page[main + 11] = ones % 2 ? 0xA0 : 0xF0;
        return page;
    };
    Bytes ulock = Blank(g);
    PutHeader(ulock, "ULOCKPCH", 35);
    ulock = withSpare(ulock);
    Bytes lock = Blank(g);
    PutHeader(lock, "LOCKPCHD", 47);   // the first LPCB
    lock = withSpare(lock);
    Bytes parti = Blank(g);
    std::memcpy(parti.data(), "XSRPARTI", 8);
    tabletest::SetLe32(parti, 8, 0x00011000);
    tabletest::SetLe32(parti, 12, 1);
    tabletest::SetLe32(parti, 16, 7);
    tabletest::SetLe32(parti, 20, 1);
    tabletest::SetLe32(parti, 24, 0);
    tabletest::SetLe32(parti, 28, 4);
    parti = withSpare(parti);

    EXPECT_EQ(tabletest::Programmed(h, 0, 34, 0), SectorsAABB(g, &ulock, nullptr));
    EXPECT_EQ(tabletest::Programmed(h, 0, 47, 0), SectorsAABB(g, &lock, &parti));
    Bytes locked = Blank(g);
    PutMapPart(locked, 0, {{10, 45}}, 32);
    locked = withSpare(locked);
    Bytes page1 = SectorsAABB(g, &locked, &locked);
    for (unsigned j = 2; j < 4; ++j) std::fill(page1.begin() + 512 * j + 4, page1.begin() + 512 * (j + 1), 0xFF);
    EXPECT_EQ(tabletest::Programmed(h, 0, 47, 1), page1);
    for (std::uint32_t k : {D, D + 1, D + 3, D + 5})
        EXPECT_EQ(tabletest::Programmed(h, 0, static_cast<std::uint32_t>(h.ProgrammedAt(0, k)), 0), Blank(g)) << k;
    // Read-back covers the PCB blocks, each at its place in the window.
    for (std::uint32_t k : {D + 2, D + 4}) {
        const std::size_t at = k * g.BlockBytes();
        const Bytes read(h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at),
                         h.ReadBack().begin() + static_cast<std::ptrdiff_t>(at + g.PageBytes()));
        EXPECT_EQ(read, tabletest::Programmed(h, 0, static_cast<std::uint32_t>(h.ProgrammedAt(0, k)), 0)) << k;
    }
    schemetest::ExpectClean(h);
}

TEST(GbbmZun, SmallPagesAndTheMapLimit)
{
    const Geometry g = Geometry::SmallPage512(600, 300);
    std::vector<std::uint32_t> b128;
    for (std::uint32_t b = 0; b < 128; ++b) b128.push_back(20 + b);
    SchemeHarness h(ZunCase("limit", g, 310, {16, 300, 300, 0}, {{{10}, b128, {}, {}}}));
    h.Run();
    ExpectLaneFailed(h, 1, "Map table is too small for 128 blocks on DUT2 \n");
    const std::uint32_t D = 10;
    // Lane 0: pages 0-1 the ULOCKPCH page, 2-3 blank, then the map; the
    // LPCB with LOCKPCHD, XSRPARTI and the locked-area map.
    Bytes ulock = Blank(g);
    PutHeader(ulock, "ULOCKPCH", 303);
    PutSmallSpare(ulock, 512, true, 300 * 32);
    EXPECT_EQ(tabletest::Programmed(h, 0, 302, 1), ulock);
    EXPECT_EQ(tabletest::Programmed(h, 0, 302, 3), Blank(g));
    Bytes lock = Blank(g);
    PutHeader(lock, "LOCKPCHD", 599);
    PutSmallSpare(lock, 512, true, 599 * 32);
    EXPECT_EQ(tabletest::Programmed(h, 0, 599, 0), lock);
    Bytes locked = Blank(g);
    PutMapPart(locked, 0, {{10, 597}}, 300);
    PutSmallSpare(locked, 512, false);
    EXPECT_EQ(tabletest::Programmed(h, 0, 599, 4), locked);
    EXPECT_EQ(h.ProgrammedAt(0, D + 4), 599);
    EXPECT_EQ(h.ProgrammedAt(0, D + 5), 598);
    schemetest::ExpectClean(h);
}

TEST(GbbmZun, ThisPartStopsThePowerUp)
{
    SchemeHarness h(ZunCase("this_part", Geometry::ThisPart(32, 5), 10, {8, 22, 10, 0}));
    ExpectThisPartRefused(h);
}

TEST(GbbmZun, RandomBadBlocksKeepTheInvariants)
{
    const std::vector<Partition> parts = {{1, 0, 0, 8}, {2, 0, 8, 8}};
    tabletest::RandomInvariants("512", ZunCase("", Geometry::SmallPage512(64, 10), 40, kSmall, {}, parts), 5);
    tabletest::RandomInvariants("small16", ZunCase("", Small16(64, 10), 40, kSmall, {}, parts), 4);
    tabletest::RandomInvariants("bus16", ZunCase("", Geometry::Bus16(48, 10), 28, {16, 32, 16, 0}, {}, parts), 4);
    tabletest::RandomInvariants("large", ZunCase("", Geometry::LargePage2k(48, 10), 28, {16, 32, 16, 0}, {}, parts),
                                4);
}

}  // namespace
