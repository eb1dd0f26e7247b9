// "Skip in Partitions with Table" (0xB7) through the scheme harness: the
// pair skip over two partitions and the free area, the map words and counts
// patched into the table blocks' pages (worked out here from the bad-block
// lists), and their 13-byte BCH codes against the shared bit-serial reference.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "BBMgr_Skip_Partition_Table.h"
#include "BchReference.h"
#include "PartitionTestUtil.h"

namespace {

using namespace parttest;
using skiptest::Contains;

constexpr unsigned long kSpwt = 0xB7;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// This part's pages with few pages per block, so table blocks stay small.
Geometry Pages(std::uint32_t blocks, std::uint32_t ppb, std::uint32_t badMax = 10)
{
    return Geometry{blocks, ppb, 4096, 224, 8, badMax};
}

Settings Spwt(unsigned long t, unsigned long l, unsigned long d, unsigned long f)
{
    return {{"SPWT:Table Partition Start Block", t},
            {"SPWT:Table Partition Block Number", l},
            {"SPWT:Data Partition Start Block", d},
            {"SPWT:Free Block Numer", f}};
}

BBMgr_Skip_Partition_Table& Spwt(SchemeHarness& h) { return static_cast<BBMgr_Skip_Partition_Table&>(*h.Scheme()); }

// The pair layout worked out from the list: logical pairs 0 .. n-f-1 and
// then the free area on the good pairs in order.
std::vector<std::uint32_t> PairMap(const std::vector<std::uint32_t>& bad, std::uint32_t n, std::uint32_t f)
{
    std::vector<std::uint32_t> map(n, kNone);
    auto pairBad = [&](std::uint32_t j) { return Contains(bad, j) || Contains(bad, j + 1); };
    std::uint32_t j = 0;
    for (std::uint32_t k = 0; k < n; k += 2) {
        while (j < n && pairBad(j)) j += 2;
        if (j >= n) break;
        map[k] = j;
        if (k + 1 < n && j + 1 < n) map[k + 1] = j + 1;
        j += 2;
    }
    (void)f;
    return map;
}

// The scheme's message order: data swapped in pairs, then spare bytes 2, 1,
// 0, each byte least significant bit first; code bit i = coefficient of x^i.
std::array<std::uint8_t, 13> BchReference(const std::uint8_t* data512, const std::uint8_t* spare3)
{
    namespace bchref = codetest::bchref;
    bchref::Bytes message(data512, data512 + 512);
    message.insert(message.end(), spare3, spare3 + 3);
    const bchref::Bytes code = bchref::PackLsbFirst(
        bchref::Parity(bchref::Ecc13BMessage(message), bchref::FromHex(bchref::kG13T8)), 13);
    std::array<std::uint8_t, 13> out{};
    std::copy(code.begin(), code.end(), out.begin());
    return out;
}

TEST(SkipPartitionTable, BchReferenceMatchesTheWorkedExample)
{
    std::array<std::uint8_t, 515> ff;
    ff.fill(0xFF);
    const std::array<std::uint8_t, 13> want{0xc5, 0x27, 0xb4, 0xb1, 0xff, 0xf9, 0xd5, 0xaa, 0x7b, 0xf6, 0xf9, 0x83, 0x43};
    EXPECT_EQ(BchReference(ff.data(), ff.data() + 512), want);
}

TEST(SkipPartitionTable, DefaultsFailEveryLaneByTheTableLength)
{
    SchemeHarness h(PartCase("spwt-defaults", kSpwt, Pages(2048, 2), 0, {}));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 2048), Blocks(0, 63));
    EXPECT_EQ(h.Host().Commits(), 1u);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 0u);
    // 64 + 3776 - 1 lies past the map: no lane has room.
    EXPECT_TRUE(h.Detect());
    EXPECT_EQ(h.Host().FailReports().size(), 4u);
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), "Not enough blocks in partition 1 on DUT4 \n"));
    schemetest::ExpectClean(h);
}

TEST(SkipPartitionTable, OffersTheDeviceLessTheFreeArea)
{
    SchemeHarness h(PartCase("spwt-offered", kSpwt, Pages(2048, 2), 1900, Spwt(64, 1700, 112, 208)));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 1840u);
    schemetest::ExpectClean(h);
}

TEST(SkipPartitionTable, BadBlockMovesItsPairAndEveryLaterPair)
{
    SchemeHarness h(PartCase("spwt-bad-70", kSpwt, Pages(2048, 2), 0, Spwt(64, 1700, 112, 208), {{{70}, {}, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    EXPECT_TRUE(h.Host().FailReports().empty());
    const std::pair<std::uint32_t, unsigned long> want[] = {{68, 68}, {69, 69}, {70, 72}, {71, 73}, {100, 102}, {1839, 1841}};
    for (auto [k, p] : want) EXPECT_EQ(h.Translate(k)[0], p) << k;
    EXPECT_EQ(h.Translate(70)[1], 70u);
    // The free area continues on the pairs after: 1840 ... 2047 less one pair.
    EXPECT_EQ(Spwt(h).FreePairs(0), 103u);
    EXPECT_EQ(Spwt(h).FreePairs(1), 104u);
    EXPECT_EQ(Spwt(h).BadBlocks(0), 2u);
    EXPECT_EQ(Spwt(h).GoodBlocks(0), 2048u - 64 - 2);
    schemetest::ExpectClean(h);
}

// Table T = 8, data start 16, 32 free blocks, 4 pages per block on 256
// blocks: every patched page of blocks 8 ... 15 byte for byte.
TEST(SkipPartitionTable, TablePagesByteForByte)
{
    const BadLists bad = {{{}, {20, 51}, {9}, {}}};
    SchemeHarness h(PartCase("spwt-pages", kSpwt, Pages(256, 4), 20, Spwt(8, 200, 16, 32), bad));
    h.Run();
    EXPECT_EQ(h.Verify(), 0u);
    for (int lane = 0; lane < 4; ++lane) {
        const auto map = PairMap(bad[lane], 256, 32);
        auto entry = [&](std::uint64_t x) { return x < 256 ? map[x] : kNone; };
        std::uint32_t badPairs = 0;
        for (std::uint32_t p = 4; p < 128; ++p) badPairs += Contains(bad[lane], 2 * p) || Contains(bad[lane], 2 * p + 1);
        for (std::uint32_t blk = 8; blk < 16; ++blk)
            for (std::uint32_t page = 0; page < 4; ++page) {
                std::vector<std::uint8_t> want = h.ImagePage(blk, page);
                auto put = [&](std::size_t at, std::uint32_t v) {
                    want[at] = static_cast<std::uint8_t>(v);
                    want[at + 1] = static_cast<std::uint8_t>(v >> 8);
                    want[at + 2] = 0;
                    want[at + 3] = 0;
                };
                const std::uint64_t s = 16 + 16 * (((blk - 8) / 2 * 4) / 2 + page / 2);
                std::vector<unsigned> sectors;
                if (page % 2 == 0) {
                    for (std::uint32_t i = 0; i < 24; ++i) put(12 + 4 * i, entry(64 + 2 * i));
                    for (std::uint32_t i = 0; i < 8; ++i) put(1208 + 4 * i, entry(s + 2 * i));
                    put(1804, entry(blk & ~1u));
                    put(3284, 256 - 8 - 2 * badPairs);
                    put(3288, 2 * badPairs);
                    sectors = {0, 2, 3, 6};
                } else {
                    for (std::uint32_t i = 0; i < 8; ++i) put(16 + 4 * i, entry(s + 2 * i));
                    sectors = {0};
                }
                for (unsigned k : sectors) {
                    const auto code = BchReference(want.data() + 512 * k, want.data() + 4096 + 16 * k);
                    std::copy(code.begin(), code.end(), want.begin() + 4096 + 16 * k + 3);
                }
                ASSERT_TRUE(h.Device(lane).blocks.count(map[blk])) << lane << " " << blk << " " << map[blk];
                ASSERT_TRUE(h.Device(lane).blocks.at(map[blk]).pages.count(page)) << lane << " " << blk;
                ASSERT_EQ(h.Device(lane).blocks.at(map[blk]).pages.at(page), want)
                    << "lane " << lane << " block " << blk << " page " << page;
            }
        // Block T+2 page 0 carries logical 16 + 32 + 0, 2, ..., 14.
        const auto& page0 = h.Device(lane).blocks.at(map[10]).pages.at(0);
        EXPECT_EQ(page0[1208] | page0[1209] << 8, static_cast<int>(map[48])) << lane;
    }
    // Pages of other blocks are the image's.
    EXPECT_EQ(h.Device(0).blocks.at(16).pages.at(0), h.ImagePage(16, 0));
    schemetest::ExpectClean(h);
}

TEST(SkipPartitionTable, EntriesPastTheMapAreStoredAsNoBlock)
{
    // Blocks T+6, T+7 with 64 pages ask for data entries up to D + 16 (96 + 31) + 14.
    SchemeHarness h(PartCase("spwt-past-map", kSpwt, Pages(128, 64, 4), 16, Spwt(8, 100, 16, 8)));
    h.Run();
    const auto& page = h.Device(0).blocks.at(14).pages.at(62);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 1208 + 4 * i, page.begin() + 1212 + 4 * i),
                  (std::vector<std::uint8_t>{0xFF, 0xFF, 0x00, 0x00}))
            << i;
    schemetest::ExpectClean(h);
}

TEST(SkipPartitionTable, OddFreeAreaStopsAtTheDeviceEnd)
{
    SchemeHarness h(PartCase("spwt-odd-free", kSpwt, Pages(64, 2, 4), 40, Spwt(8, 40, 8, 7)));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    // Free area from block 57: pairs 58/59, 60/61, 62/63, then the device ends.
    EXPECT_EQ(h.Translate(62)[0], 63u);
    EXPECT_EQ(h.Translate(63)[0], kNone);
    EXPECT_EQ(Spwt(h).FreePairs(0), 3u);
    schemetest::ExpectClean(h);
}

TEST(SkipPartitionTable, ProgrammedBlockWithoutAPairFailsTheLane)
{
    // 26 table blocks wanted from 8 on 40 blocks: five bad pairs on lane 2
    // leave logical 34, 35 without a block.
    SchemeHarness h(PartCase("spwt-no-pair", kSpwt, Pages(40, 2, 6), 36, Spwt(8, 20, 8, 4),
                             {{{}, {}, {10, 12, 14, 16, 18}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    skiptest::ExpectOnlyLaneFailed(h, 0x4, "Not enough blocks in partition 1 on DUT2 \n");
    schemetest::ExpectClean(h);
}

TEST(SkipPartitionTable, LastLaneFailingAnswersTrue)
{
    SchemeHarness h(PartCase("spwt-last-lane", kSpwt, Pages(40, 2, 6), 36, Spwt(8, 32, 8, 4), {{{10}, {}, {}, {}}}, 0x1));
    h.Construct();
    h.Initialize();
    EXPECT_TRUE(h.Detect());
    schemetest::ExpectClean(h);
}

TEST(SkipPartitionTable, SmallMainAreaIsRefused)
{
    SchemeHarness h(PartCase("spwt-2k", kSpwt, Geometry::LargePage2k(64), 8, Spwt(8, 20, 8, 4)));
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "Under development.");
    schemetest::ExpectClean(h);
}

}  // namespace
