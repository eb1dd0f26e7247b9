// The V310 layout through the real engine, twice on the same four
// simulated sockets with "bad block detection" set: the first job finds
// fresh devices (no re-mark page), falls back to the factory scan and
// programs; the second finds each socket's dummy block and the bad blocks
// marked at the BI, and lays the image out the same way. Every page goes
// out converted, so the Quickstride stream, which sends image pages as
// they are, cannot carry the layout: the engine refuses it.
#include <algorithm>

#include "SchemeJobTest.h"
#include "RjdV310TestUtil.h"

namespace enginetest {
namespace {

using v310test::Bytes;

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 4;
constexpr std::uint32_t kMaxBad = 4;
constexpr std::uint32_t kOffered = kBlocks - kMaxBad;

const schemetest::Geometry kGeo{kBlocks, kPages, 4096, 224, 8, kMaxBad};
const std::array<std::vector<std::uint32_t>, 4> kBad = {{{4}, {22}, {}, {2, 10}}};
// Physical block of logical 1 ... 10 per socket, from the control
// information (every block in order) and the bad blocks: boot areas skip
// them, a bad home of code image 0 (logical 4, 5) is replaced after the
// image's span, later images go on along the progression.
const std::uint32_t kPlaced[4][10] = {{0, 1, 2, 3, 5, 6, 7, 8, 9, 10},
                                      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                                      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                                      {0, 1, 3, 4, 5, 6, 7, 8, 9, 11}};
const std::uint32_t kDummy[4] = {23, 23, 23, 23};
// The code start position: after the boot areas' last position.
const std::uint32_t kCodeStart[4] = {3, 3, 3, 4};

class V310EngineJob : public SchemeJobTest {
protected:
    void SetUp() override
    {
        SchemeJobTest::SetUp();
        Devices(kBlocks, kPages, kMaxBad);
        for (int lane = 0; lane < 4; ++lane) {
            Bad(lane, kBad[static_cast<std::size_t>(lane)]);
            // These devices carry their marks at the BI (bytes 512, 513) too.
            for (std::uint32_t b : kBad[static_cast<std::size_t>(lane)])
                for (std::int64_t column : {512, 513}) Dev(lane).MarkFactoryBad(b, 0, column, 0x00);
        }
        host.SetSetting("bad block detection", 2);
        // Image bytes of the interleaved sectors sit on the factory-mark byte.
        host.SetSetting("Check BB Marker In DataFile", 0);
        std::vector<std::uint8_t> img = MakeImage(kBlocks);
        v310test::WriteIm(img, kGeo, v310test::Standard(kGeo));
        // Data blocks' BI bytes read erased.
        for (std::uint32_t b = 0; b < kBlocks; ++b) img[b * kPages * kPageBytes + 4097] = 0xFF;
        m_image = img;
        host.SetImage(img, kPageBytes, kPages);
    }

    void Job(Path path)
    {
        UsePath(path);
        StartJob(v310test::kV310);
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->Erase(), 0);
        ImagePageInfo w = Window(0, kOffered);
        EXPECT_EQ(engine->Program(w), 0);
        w = Window(0, kOffered);
        EXPECT_EQ(engine->Verify(w), 0);
        EXPECT_TRUE(host.FailReports().empty());
    }

    Bytes Page(std::uint32_t block, std::uint32_t p) const
    {
        const std::uint8_t* at = ImagePage(block, p);
        return Bytes(at, at + kPageBytes);
    }

    void ExpectLayout()
    {
        for (int lane = 0; lane < 4; ++lane) {
            // Code image 1's middle block and image 2: image pages, interleaved.
            for (std::uint32_t L : {7u, 9u, 10u})
                for (std::uint32_t p = 0; p < kPages; ++p)
                    EXPECT_TRUE(PageHolds(lane, Row(kPlaced[lane][L - 1], p), v310test::Interleave(Page(L, p), kGeo).data()))
                        << "lane " << lane << " logical " << L << " page " << p;
            // The CBR page names the code start on every socket.
            Bytes cbr = Page(4, 0);
            v310test::PutV(cbr, kGeo, 64, kCodeStart[lane]);
            EXPECT_TRUE(PageHolds(lane, Row(kPlaced[lane][3], 0), v310test::Generated(cbr, kGeo).data()))
                << "lane " << lane;
            Bytes remark(kPageBytes, 0xFF);
            const std::string text = "REMARKED BLOCK";
            std::copy(text.begin(), text.end(), remark.begin());
            remark[512] = 0x34;
            remark[513] = 0x12;
            EXPECT_TRUE(PageHolds(lane, Row(kDummy[lane], 0), remark.data())) << "lane " << lane;
            EXPECT_TRUE(PageHolds(lane, Row(kDummy[lane], 1), Bytes(kPageBytes, 0xFF).data())) << "lane " << lane;
        }
    }

    long LogCount(const std::string& line) const
    {
        return std::count(host.JobLog().begin(), host.JobLog().end(), line);
    }
};

class V310EnginePaths : public V310EngineJob, public ::testing::WithParamInterface<JobPath> {};

TEST_P(V310EnginePaths, SecondJobFindsTheDummyAndTheBadBlocks)
{
    const std::string fallback = "Use BBMARK_DEFAULT BB mark style As error met\n";
    {
        SCOPED_TRACE("first job");
        Job(GetParam().path);
        EXPECT_EQ(LogCount(fallback), 1);
        ExpectLayout();
    }
    Destroy();
    SCOPED_TRACE("second job");
    Job(GetParam().path);
    EXPECT_EQ(LogCount(fallback), 1);   // the second reading held
    ExpectLayout();
}

INSTANTIATE_TEST_SUITE_P(Paths, V310EnginePaths, ::testing::ValuesIn(kJobPaths), JobPathName);

TEST_F(V310EngineJob, QuickstrideStreamIsRefused)
{
    board.Fpga().SetVersion(0xF112, 2);
    board.Engines().Ms().AttachHost(&host);
    StartJob(v310test::kV310);
    ASSERT_TRUE(engine);
    ImagePageInfo w = host.MakeWindow(0, kOffered, IMG_KIND_STREAM);
    const sim::HostError e = ExpectError([&] { engine->Program(w); });
    EXPECT_EQ(e.code, 553);
    for (int lane = 0; lane < 4; ++lane) EXPECT_TRUE(BlockErased(lane, kPlaced[lane][6])) << "lane " << lane;
}

}  // namespace
}  // namespace enginetest
