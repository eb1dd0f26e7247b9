// The boot-table schemes through the real engine on four simulated
// sockets: "Skip with QRT" with factory marks tested in spare words 0 and
// 53, the ordinary blocks skip-mapped, the boot blocks on each socket's
// highest good blocks with their patched page 0, and the read-back;
// "Brisken NAND" with its replacements and five tagged table blocks.
#include <algorithm>

#include "SchemeJobTest.h"

namespace enginetest {
namespace {

constexpr unsigned long kQrt = 0x54;
constexpr unsigned long kBrisken = 0xAE;

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }

class QrtEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    // The mark in both words the scheme names, on the pages the scan reads.
    void MarkBoth(int lane, std::uint32_t block)
    {
        for (std::uint32_t p = 0; p < 2; ++p) {
            Dev(lane).MarkFactoryBad(block, p, kMarkColumn);
            Dev(lane).MarkFactoryBad(block, p, kMarkColumn + 53);
        }
    }
};

TEST_P(QrtEngineJob, BootBlocksOnTheHighestGoodBlocksWithTheirTable)
{
    constexpr std::uint32_t kImage = 12;   // N = 12: logical 8 to 11 are the boot blocks
    FourSockets({{{23}, {5}, {}, {3, 21}}}, GetParam().path);
    MarkBoth(0, 23);
    MarkBoth(1, 5);
    MarkBoth(3, 3);
    MarkBoth(3, 21);
    // Only word 0 marked: not bad, since both words must read marked.
    for (std::uint32_t p = 0; p < 2; ++p) Dev(2).MarkFactoryBad(7, p, kMarkColumn);
    nand.dwImgBlocks = kImage;
    std::vector<std::uint8_t> image = MakeImage(kImage);
    // Boot-table fields of every boot block: first block 6, records 0..2
    // name blocks 2, 4, 6 (the run ends at record 3), record 15 block 23.
    for (std::uint32_t k = 8; k < kImage; ++k) {
        std::uint8_t* page = image.data() + static_cast<std::size_t>(k) * m_pages * kPageBytes;
        auto put = [&](std::uint32_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) page[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(52, 6);
        put(104, 2);
        put(152, 4);
        put(200, 6);
        put(248, 0);
        put(840, 23);
    }
    host.SetImage(image, kPageBytes, m_pages);
    m_image = image;
    StartJob(kQrt);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kImage);
    EXPECT_TRUE(host.FailReports().empty());

    // Lane's boot blocks (logical 11, 10, 9, 8) and the fields they carry.
    struct Expect {
        std::array<std::uint32_t, 4> boot;
        std::uint32_t first, r0, r1, r2, r15, count;
    };
    const Expect want[4] = {
        {{22, 21, 20, 19}, 6, 2, 4, 6, 22, 1},
        {{23, 22, 21, 20}, 7, 2, 4, 7, 23, 1},
        {{23, 22, 21, 20}, 6, 2, 4, 6, 23, 0},
        {{23, 22, 20, 19}, 7, 2, 5, 7, 23, 2},
    };
    for (int lane = 0; lane < 4; ++lane) {
        const Expect& e = want[lane];
        for (std::uint32_t k = 0; k < kImage - 4; ++k) ExpectImageBlockAt(lane, k, Physical(lane, k));
        for (std::uint32_t d = 1; d <= 4; ++d) {
            const std::uint32_t phys = e.boot[d - 1];
            for (std::uint32_t p = 1; p < m_pages; ++p)
                EXPECT_TRUE(PageHolds(lane, Row(phys, p), ImagePage(kImage - d, p))) << "lane " << lane << " d " << d;
            std::vector<std::uint8_t> page(kPageBytes);
            for (std::uint32_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<std::uint8_t>(Dev(lane).Word(Row(phys, 0), i));
            EXPECT_EQ(Le32(&page[52]), e.first) << "lane " << lane;
            EXPECT_EQ(Le32(&page[68]), e.count);
            EXPECT_EQ(Le32(&page[104]), e.r0);
            EXPECT_EQ(Le32(&page[152]), e.r1);
            EXPECT_EQ(Le32(&page[200]), e.r2);
            EXPECT_EQ(Le32(&page[248]), 0u);
            EXPECT_EQ(Le32(&page[840]), e.r15);
            // Past the fourth sector the image's bytes, codes aside the
            // sectors too.
            EXPECT_TRUE(std::equal(page.begin() + 2112, page.end(), ImagePage(kImage - d, 0) + 2112));
            EXPECT_TRUE(std::equal(page.begin() + 1040, page.begin() + 1046, ImagePage(kImage - d, 0) + 1040));
        }
    }
    // Read-back covers the ordinary blocks only, from the image's layout.
    const std::vector<std::uint8_t> read = ReadAll(kImage);
    for (std::uint32_t k = 0; k < kImage - 4; ++k)
        for (std::uint32_t p = 0; p < m_pages; ++p)
            ASSERT_EQ(std::memcmp(WindowPage(read, k, p), ImagePage(k, p), kPageBytes), 0) << k << " " << p;
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, QrtEngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

class BriskenEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    std::vector<std::uint8_t> DevicePage(int lane, std::uint32_t block, std::uint32_t page)
    {
        std::vector<std::uint8_t> out(kPageBytes);
        for (std::uint32_t i = 0; i < kPageBytes; ++i) out[i] = static_cast<std::uint8_t>(Dev(lane).Word(Row(block, page), i));
        return out;
    }
};

TEST_P(BriskenEngineJob, ReplacementsAndTheFiveTableBlocks)
{
    // N = I = 24, M = 4: user blocks 0..14, tables logical 15..19, the
    // reserve from physical 15 up.
    FourSockets({{{3}, {}, {16, 23}, {2, 10, 22}}}, GetParam().path);
    nand.dwImgBlocks = kJobBlocks;
    MakeImage(kJobBlocks);
    StartJob(kBrisken);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(20);
    EXPECT_TRUE(host.FailReports().empty());

    struct Expect {
        std::map<std::uint32_t, std::uint32_t> repl;
        std::array<std::uint32_t, 5> tables;   // BBM1, BBM0, BBT1, BBT0, NFI
    };
    const Expect want[4] = {
        {{{3, 15}}, {19, 20, 21, 22, 23}},
        {{}, {19, 20, 21, 22, 23}},
        {{}, {18, 19, 20, 21, 22}},
        {{{2, 15}, {10, 16}}, {18, 19, 20, 21, 23}},
    };
    const char* tags[5] = {"m1Bb", "bB0m", "t1Bb", "bB0t", "fN0i"};
    for (int lane = 0; lane < 4; ++lane) {
        const Expect& e = want[lane];
        for (std::uint32_t k = 0; k < 15; ++k) {
            auto it = e.repl.find(k);
            ExpectImageBlockAt(lane, k, it == e.repl.end() ? k : it->second);
        }
        for (std::uint32_t d = 1; d <= 5; ++d) {
            const std::vector<std::uint8_t> page = DevicePage(lane, e.tables[d - 1], 0);
            EXPECT_TRUE(std::equal(page.end() - 4, page.end(), tags[d - 1])) << "lane " << lane << " table " << d;
            EXPECT_EQ(page[4096 + 1], 0);
            std::vector<std::uint8_t> main(4096, 0xFF);
            if (d <= 2) {
                for (auto [bad, r] : e.repl) {
                    main[2 * bad] = static_cast<std::uint8_t>(r - 15);
                    main[2 * bad + 1] = 0;
                }
            } else {
                for (std::uint32_t bad : m_bad[static_cast<std::size_t>(lane)])
                    main[bad / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (bad % 4))));
            }
            EXPECT_TRUE(std::equal(main.begin(), main.end(), page.begin())) << "lane " << lane << " table " << d;
        }
    }
    const std::vector<std::uint8_t> read = ReadAll(20);
    for (std::uint32_t k = 0; k < 15; ++k)
        for (std::uint32_t p = 0; p < m_pages; ++p)
            ASSERT_EQ(std::memcmp(WindowPage(read, k, p), ImagePage(k, p), kPageBytes), 0) << k << " " << p;
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, BriskenEngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
