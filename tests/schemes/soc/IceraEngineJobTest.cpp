// The Icera boot layouts through the real engine on four simulated sockets
// of this part: a job lays out the header pages, the bitmaps, the boot
// copies and the partition; the next power-up on the same devices reads
// the bad blocks back from the bitmaps.
#include <algorithm>

#include "IceraReference.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using iceratest::Bytes;

class IceraEngineJob : public SchemeJobTest,
                       public ::testing::WithParamInterface<std::tuple<unsigned long, JobPath>> {
protected:
    unsigned long Id() const { return std::get<0>(GetParam()); }

    std::size_t LogCount(const std::string& line) const
    {
        const auto& log = host.JobLog();
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
    }

    Bytes Coded(Bytes le) const
    {
        iceratest::CodeChunks(le, kMarkColumn, Id() == iceratest::kIcera4);
        return le;
    }
};

TEST_P(IceraEngineJob, LayoutThenBitmapsReadBackAtTheNextPowerUp)
{
    // 24 blocks, at most 4 bad: X = 20. Header 0-3, boot copies 4-7, spare
    // boot blocks 8-15 out, partition 1 16-19.
    constexpr std::uint32_t kImage = 20;
    const std::array<std::vector<std::uint32_t>, 4> bad{{{}, {5}, {17}, {6, 22}}};
    FourSockets(bad, std::get<1>(GetParam()).path);
    nand.dwImgBlocks = kImage;
    MakeImage(kImage);
    host.SetSetting("bad block detection", 2);
    StartJob(Id());
    ASSERT_TRUE(engine);
    // Erased devices hold no bitmap: the marks were scanned.
    EXPECT_EQ(LogCount("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kImage);
    EXPECT_TRUE(host.FailReports().empty());

    const std::uint32_t starts[4][4] = {{4, 5, 6, 7}, {4, 6, 7, 8}, {4, 5, 6, 7}, {4, 5, 7, 8}};
    const std::uint32_t lastBoot[4] = {7, 8, 7, 8};
    for (int lane = 0; lane < 4; ++lane) {
        for (std::uint32_t a = 0; a < 4; ++a) {
            Bytes header(ImagePage(a, 0), ImagePage(a, 0) + kPageBytes);
            iceratest::PutLe(&header[16], m_blocks, 4);
            iceratest::PutLe(&header[20], a, 4);
            for (int k = 0; k < 4; ++k) iceratest::PutLe(&header[24 + 4 * k], starts[lane][k], 4);
            if (Id() == iceratest::kIcera4) iceratest::PutLe(&header[56], lastBoot[lane], 4);
            iceratest::PutLe(&header[0], iceratest::ReferenceChecksum(&header[4], 56), 4);
            EXPECT_TRUE(PageHolds(lane, Row(a, 0), Coded(header).data())) << "lane " << lane << " copy " << a;
            Bytes bitmap(kPageBytes, 0xFF);
            std::fill(bitmap.begin(), bitmap.begin() + kMarkColumn, 0x00);
            for (std::uint32_t b : bad[lane]) bitmap[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
            EXPECT_TRUE(PageHolds(lane, Row(a, 1), Coded(bitmap).data())) << "lane " << lane << " copy " << a;
            for (std::uint32_t p = 2; p < m_pages; ++p) EXPECT_TRUE(PageHolds(lane, Row(a, p), ImagePage(a, p)));
        }
        for (std::uint32_t k = 4; k < 8; ++k) ExpectImageBlockAt(lane, k, NthGood(lane, 4, k - 4));
        for (std::uint32_t k = 16; k < kImage; ++k) ExpectImageBlockAt(lane, k, NthGood(lane, 16, k - 16));
    }
    // Nothing in the spare boot blocks of a lane without bad boot blocks.
    for (std::uint32_t b = 8; b < 16; ++b) EXPECT_TRUE(BlockErased(0, b)) << b;

    const std::vector<std::uint8_t> read = ReadAll(kImage);
    for (std::uint32_t k = 16; k < kImage; ++k)
        for (std::uint32_t p = 0; p < m_pages; ++p)
            ASSERT_EQ(std::memcmp(WindowPage(read, k, p), ImagePage(k, p), kPageBytes), 0) << k << " " << p;
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());

    // A mark put on lane 0's block 19 now is not in its bitmaps: the next
    // power-up takes the bitmaps, which list no bad block on that lane.
    Dev(0).MarkFactoryBad(19);
    PowerUp();
    EXPECT_EQ(LogCount("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(LogCount("BB_TableAnalyzeResult ECC mismatch!\n"), 1u);
    // Both power-ups list the same bad blocks; socket 4 (lane 0) none.
    EXPECT_EQ(LogCount("Skt4 bad blocks= < 0>"), 2u);
    EXPECT_EQ(LogCount("Skt3 bad blocks= < 1> 5,"), 2u);
    EXPECT_EQ(LogCount("Skt1 bad blocks= < 2> 6, 22,"), 2u);
}

INSTANTIATE_TEST_SUITE_P(Paths, IceraEngineJob,
                         ::testing::Combine(::testing::Values(iceratest::kIcera, iceratest::kIcera4),
                                            ::testing::ValuesIn(kJobPaths)),
                         [](const auto& i) {
                             return std::string(std::get<0>(i.param) == iceratest::kIcera ? "icera_" : "icera_4bit_") +
                                    std::get<1>(i.param).name;
                         });

}  // namespace
}  // namespace enginetest
