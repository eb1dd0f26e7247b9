// The remap schemes through the real engine on four simulated sockets:
// File System style with bad blocks in the user area and in the reserve
// (the map page in block 0 page 0, data on the replacements) on the CPU,
// state-machine and Quickstride paths, and VOR No Map style on a boot area of 256
// blocks of 64 pages with a short image.
#include <algorithm>
#include <map>

#include "RemapTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using remaptest::Bytes;

enum class FsPath { Cpu, StateMachine, Quickstride };

struct FsJobPath {
    FsPath path;
    const char* name;
};

class FsEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<FsJobPath> {
protected:
    // A streamed window's memory holds nothing of the image: the devices
    // get it through the stream, the map page's head from the host.
    ImagePageInfo JobWindow(std::uint32_t blocks)
    {
        if (GetParam().path != FsPath::Quickstride) return host.MakeWindow(0, blocks);
        ImagePageInfo w = host.MakeWindow(0, blocks, IMG_KIND_STREAM);
        std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0);
        return w;
    }
};

TEST_P(FsEngineJob, MapPageInBlockZeroAndDataOnTheReplacements)
{
    // 24 blocks, at most 4 bad: the reserve is blocks 20 to 23.
    constexpr std::uint32_t kUser = 20;
    const FsPath path = GetParam().path;
    FourSockets({{{3}, {5, 20}, {}, {2, 21, 22}}}, path == FsPath::Cpu ? Path::Cpu : Path::StateMachine);
    if (path == FsPath::Quickstride) {
        board.Fpga().SetVersion(0xF112, 2);
        board.Engines().Ms().AttachHost(&host);
    }
    MakeImage(kUser);
    StartJob(remaptest::kFs);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    ImagePageInfo w = JobWindow(kUser);
    EXPECT_EQ(engine->Program(w), 0);
    w = JobWindow(kUser);
    EXPECT_EQ(engine->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());

    for (int lane = 0; lane < 4; ++lane) {
        const auto& bad = m_bad[static_cast<std::size_t>(lane)];
        const auto entries = remaptest::FsEntries(bad, kUser);
        std::map<std::uint32_t, std::uint32_t> repl(entries.begin(), entries.end());
        const Bytes map = remaptest::FsMapPage(Bytes(ImagePage(0, 0), ImagePage(0, 0) + kPageBytes), entries, false);
        EXPECT_TRUE(PageHolds(lane, Row(0, 0), map.data())) << "lane " << lane;
        std::vector<bool> used(m_blocks, false);
        for (std::uint32_t k = 0; k < kUser; ++k) {
            const std::uint32_t phys = repl.count(k) ? repl[k] : k;
            used[phys] = true;
            for (std::uint32_t p = 0; p < m_pages; ++p) {
                if (k == 0 && p == 0) continue;
                EXPECT_TRUE(PageHolds(lane, Row(phys, p), ImagePage(k, p)))
                    << "lane " << lane << " logical " << k << " on " << phys << " page " << p;
            }
        }
        for (std::uint32_t b = 0; b < m_blocks; ++b)
            if (!used[b] && std::find(bad.begin(), bad.end(), b) == bad.end()) {
                EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b;
            }
    }

    // Read back from lane 0: its map page at block 0 page 0, the image
    // everywhere else.
    const std::vector<std::uint8_t> read = ReadAll(kUser);
    const Bytes map0 = remaptest::FsMapPage(Bytes(ImagePage(0, 0), ImagePage(0, 0) + kPageBytes),
                                            remaptest::FsEntries(m_bad[0], kUser), false);
    EXPECT_EQ(std::memcmp(WindowPage(read, 0, 0), map0.data(), kPageBytes), 0);
    for (std::uint32_t k = 0; k < kUser; ++k)
        for (std::uint32_t p = 0; p < m_pages; ++p) {
            if (k == 0 && p == 0) continue;
            ASSERT_EQ(std::memcmp(WindowPage(read, k, p), ImagePage(k, p), kPageBytes), 0) << k << " " << p;
        }
    engine->PowerDown();
}

const FsJobPath kFsPaths[] = {
    {FsPath::Cpu, "cpu"}, {FsPath::StateMachine, "state_machine"}, {FsPath::Quickstride, "quickstride"}};

INSTANTIATE_TEST_SUITE_P(Paths, FsEngineJob, ::testing::ValuesIn(kFsPaths),
                         [](const ::testing::TestParamInfo<FsJobPath>& i) { return i.param.name; });

class VorEngineJob : public SchemeJobTest {};

TEST_F(VorEngineJob, ShortImageOnTheBootAreaWithReplacementsFromItsTop)
{
    constexpr std::uint32_t kBoot = 256;
    constexpr std::uint32_t kImage = 12;
    FourSockets({{{5, 9}, {}, {9, 255}, {5, 9, 254, 300}}}, Path::StateMachine, 320, 64, 20);
    nand.dwImgBlocks = kImage;
    MakeImage(kImage);
    StartJob(remaptest::kVor);
    ASSERT_TRUE(engine);
    // Everything from the reserve up is out of programming, committed.
    const auto& changes = host.SelectionChanges();
    ASSERT_EQ(changes.size(), 320u - 240u);
    EXPECT_EQ(changes.front(), "map 1 block 240 out");
    EXPECT_EQ(changes.back(), "map 1 block 319 out");

    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kImage);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const auto& bad = m_bad[static_cast<std::size_t>(lane)];
        const auto repl = remaptest::VorReplacements(bad, kBoot, 16);
        std::vector<bool> used(m_blocks, false);
        for (std::uint32_t k = 0; k < kImage; ++k) {
            auto it = repl.find(k);
            const std::uint32_t phys = it == repl.end() ? k : it->second;
            used[phys] = true;
            ExpectImageBlockAt(lane, k, phys);
        }
        for (std::uint32_t b = 0; b < m_blocks; ++b)
            if (!used[b] && std::find(bad.begin(), bad.end(), b) == bad.end()) {
                EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b;
            }
    }
    // 5 -> 255 and 9 -> 254 on lane 0; 9 -> 254 (255 bad) on lane 2;
    // 5 -> 255, 9 -> 253 (254 bad) on lane 3.
    ExpectImageBlockAt(0, 5, 255);
    ExpectImageBlockAt(0, 9, 254);
    ExpectImageBlockAt(2, 9, 254);
    ExpectImageBlockAt(3, 9, 253);

    const std::vector<std::uint8_t> read = ReadAll(kImage);
    for (std::uint32_t k = 0; k < kImage; ++k)
        for (std::uint32_t p = 0; p < m_pages; ++p)
            ASSERT_EQ(std::memcmp(WindowPage(read, k, p), ImagePage(k, p), kPageBytes), 0) << k << " " << p;
    engine->PowerDown();
}

}  // namespace
}  // namespace enginetest
