// Whole jobs through the real engine on test parts of other shapes than
// this part's: 2048 + 64-byte and 512 + 16-byte pages, on the CPU and
// state-machine paths. The devices must hold the image byte for byte under
// the skip layout, and read it back.
#include <cstring>

#include "OpsFixture.h"

namespace enginetest {
namespace {

struct ShapeCase {
    const char* name;
    sim::DeviceShape shape;
    Path path;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

sim::DeviceShape Cut(sim::DeviceShape s, std::uint32_t blocks, std::uint32_t pages)
{
    s.blocks = blocks;
    s.pagesPerBlock = pages;
    s.maxBadBlocks = 4;
    return s;
}

class ShapesJob : public OpsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapesJob, SkipJobLaysOutAndReadsBackTheImage)
{
    const ShapeCase& c = GetParam();
    TestDevices(c.shape);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3}, {}, {1, 2}, {5, 9, 10}}};
    for (int lane = 0; lane < 4; ++lane) Bad(lane, bad[static_cast<std::size_t>(lane)]);
    UsePath(c.path);
    MakeImage(6, 17);
    StartJob(1);

    EXPECT_EQ(engine->Erase(), 0);
    EXPECT_EQ(ProgramAll(), 0);
    EXPECT_EQ(VerifyAll(), 0);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 6);
    EXPECT_TRUE(host.FailReports().empty());

    // Read through the highest lane's map into a window of its own.
    ImagePageInfo w = Window(0, 6);
    std::memset(host.WindowBytes().data(), 0, host.WindowBytes().size());
    EXPECT_EQ(engine->Read(w), 0);
    EXPECT_TRUE(host.WindowBytes() == m_image);

    // A flipped bit in one device is found by the verify, on that socket
    // only, at its page.
    Dev(2).FlipOnRead(Row(Physical(2, 4), 1), 7, 0x04, 1);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x4, (4u << 12) | 1);
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(
    Parts, ShapesJob,
    ::testing::Values(ShapeCase{"large2k_cpu", Cut(sim::LargePage2KShape(), 24, 16), Path::Cpu},
                      ShapeCase{"large2k_state_machine", Cut(sim::LargePage2KShape(), 24, 16), Path::StateMachine},
                      ShapeCase{"small512_cpu", Cut(sim::SmallPage512Shape(), 24, 32), Path::Cpu},
                      ShapeCase{"small512_state_machine", Cut(sim::SmallPage512Shape(), 24, 32), Path::StateMachine}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace enginetest
