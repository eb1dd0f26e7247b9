// "Samsung Windows CE style" and "Samsung PocketMory Filesystem" through
// the real engine on four simulated sockets of this part: erase, program,
// verify and read; every device holds its own table or context page and
// the image at the blocks its layout maps, worked out here from the
// bad-block lists and the formats.
#include "Parity53Reference.h"
#include "SchemeJobTest.h"
#include "TableTestUtil.h"

namespace enginetest {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8u); }

class SamsungEngineJob : public SchemeJobTest {
protected:
    Bytes DevicePage(int lane, std::uint32_t block, std::uint32_t page)
    {
        Bytes out(kPageBytes);
        for (std::uint32_t c = 0; c < kPageBytes; ++c)
            out[c] = static_cast<std::uint8_t>(Dev(lane).Word(Row(block, page), c));
        return out;
    }
    void Run(unsigned long scheme, std::uint32_t imageBlocks)
    {
        host.SetImage(m_image, kPageBytes, m_pages);
        StartJob(scheme);
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->Erase(), 0);
        ProgramAndVerify(imageBlocks);
        EXPECT_TRUE(host.FailReports().empty());
    }
};

TEST_F(SamsungEngineJob, WindowsCeStyleTablesAndMovedImage)
{
    constexpr std::uint32_t kBlocks = 64, kPages = 4, kMax = 4, kImage = kBlocks - kMax, kTable = kImage - 1;
    Devices(kBlocks, kPages, kMax);
    UsePath(Path::StateMachine);
    // The scheme reads factory marks at spare byte 2.
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{63}, {5}, {}, {10, 61}}};
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t b : bad[static_cast<std::size_t>(lane)]) Dev(lane).MarkFactoryBad(b, 0, kMarkColumn + 2);
    MakeImage(kImage);
    for (std::size_t at = kMarkColumn + 2; at < m_image.size(); at += kPageBytes) m_image[at] = 0xFF;
    Run(0x10, kImage);

    // Lane 0: the top block bad, the table in 62 counting it twice.
    Bytes t = DevicePage(0, 62, 1);
    EXPECT_EQ(Le16(t, 0), 2u);
    EXPECT_EQ(Le16(t, 2 * 64), 61u);
    EXPECT_EQ(Le16(t, 2 * 6), 0xFFFFu);
    EXPECT_TRUE(PageHolds(0, Row(62, 0), ImagePage(0, 0)));
    // Lane 1: block 5 on 62, moved by one page.
    EXPECT_EQ(Le16(DevicePage(1, 63, 1), 2 * 6), 62u);
    for (std::uint32_t p = 0; p + 1 < kPages; ++p) EXPECT_TRUE(PageHolds(1, Row(62, p), ImagePage(5, p + 1))) << p;
    EXPECT_TRUE(PageHolds(1, Row(62, 3), ImagePage(6, 0)));
    // Lane 3: 10 on 62; the walk passes over 61.
    EXPECT_EQ(Le16(DevicePage(3, 63, 1), 2 * 11), 62u);
    EXPECT_EQ(Le16(DevicePage(3, 63, 1), 2 * 62), 60u);
    EXPECT_EQ(Le16(DevicePage(3, 63, 1), 0), 3u);
    for (int lane = 0; lane < 4; ++lane) EXPECT_TRUE(BlockErased(lane, kTable)) << lane;

    // Read-back copies the devices as they are: page p of a block holds
    // image page p + 1, the last page the next block's first.
    const Bytes w = ReadAll(kImage);
    for (std::uint32_t b = 0; b < kTable; ++b)
        for (std::uint32_t p = 0; p < kPages; ++p) {
            const std::uint8_t* want = p + 1 < kPages ? ImagePage(b, p + 1) : ImagePage(b + 1, 0);
            EXPECT_EQ(std::memcmp(WindowPage(w, b, p), want, kPageBytes), 0) << b << "/" << p;
        }
    EXPECT_EQ(std::memcmp(WindowPage(w, kTable, 0), ImagePage(0, 0), kPageBytes), 0);
}

TEST_F(SamsungEngineJob, PocketMoryContextPagesAndReplacements)
{
    constexpr std::uint32_t kBlocks = 64, kPages = 4, kImage = 48;
    Devices(kBlocks, kPages, 4);
    UsePath(Path::StateMachine);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{12, 40}, {20}, {}, {15}}};
    for (int lane = 0; lane < 4; ++lane) Bad(lane, bad[static_cast<std::size_t>(lane)]);
    const unsigned long r[7][4] = {{1, 1, 1, 0}, {2, 5, 2, 0}, {6, 9, 4, 0}, {10, 19, 8, 0},
                                   {20, 23, 4, 0}, {24, 31, 8, 0}, {32, 0xFFFFFFFF, 24, 0}};
    static const char* const f[4] = {"Start", "End", "Length", "Option"};
    for (unsigned n = 0; n < 7; ++n)
        for (int k = 0; k < 4; ++k) host.SetSetting("PocketMory " + std::to_string(n + 1) + " " + f[k], r[n][k]);
    MakeImage(kImage);
    // Blank where the layout keeps no image data.
    const std::size_t block = static_cast<std::size_t>(kPages) * kPageBytes;
    std::fill(m_image.begin() + 20 * block, m_image.begin() + 32 * block, 0xFF);
    Run(0x6F, kImage);

    // Lane 0: 12 and 40 on the first two reserved blocks.
    for (std::uint32_t p = 0; p < kPages; ++p) {
        EXPECT_TRUE(PageHolds(0, Row(24, p), ImagePage(12, p))) << p;
        EXPECT_TRUE(PageHolds(0, Row(25, p), ImagePage(40, p))) << p;
        EXPECT_TRUE(PageHolds(3, Row(24, p), ImagePage(15, p))) << p;
    }
    // The context pages: lane 1's on block 21 (20 is bad), the others' on 20.
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes c = DevicePage(lane, lane == 1 ? 21 : 20, 0);
        const std::uint32_t n = lane == 0 ? 2 : 1;
        EXPECT_EQ(Le16(c, 144), lane == 2 ? 0u : n) << lane;
        EXPECT_EQ(c[140], lane == 1 ? 0 : 3) << lane;
        EXPECT_EQ(Le16(c, 4), 32u);
        if (lane == 0) {
            EXPECT_EQ(Le16(c, 152), 12u);
            EXPECT_EQ(Le16(c, 154), 40u);
            EXPECT_EQ(Le16(c, 156), 0u);
        }
        EXPECT_TRUE(std::all_of(c.begin() + 2012, c.begin() + 4096, [](std::uint8_t b) { return b == 0; })) << lane;
        // The first sector's parity group at spare byte 24.
        EXPECT_EQ(Bytes(c.begin() + 4096 + 24, c.begin() + 4096 + 31), codetest::ReferenceParity53(c.data(), 512))
            << lane;
    }
    // Unprogrammed: the blank reserved area and region 7's tail.
    EXPECT_TRUE(BlockErased(2, 28));
    EXPECT_FALSE(BlockErased(2, 47));
    const Bytes w = ReadAll(kImage);
    for (std::uint32_t b : {0u, 2u, 12u, 40u, 47u})
        for (std::uint32_t p = 0; p < kPages; ++p)
            EXPECT_EQ(std::memcmp(WindowPage(w, b, p), ImagePage(b, p), kPageBytes), 0) << b << "/" << p;
}

}  // namespace
}  // namespace enginetest
