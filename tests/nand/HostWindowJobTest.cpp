// Jobs over the host's own image windows (views of its one copy of the
// image, as the job runner gives them): whatever the module does with a
// window, the image the host holds stays as it was.
#include <csignal>

#include "OpsFixture.h"
#include "TestSupport.h"

namespace enginetest {
namespace {

class HostWindowJob : public OpsTest {
protected:
    // Four sockets with their own factory bad blocks on the Quickstride FPGA.
    void StreamedJob()
    {
        Devices(12, 16, 4);
        Bad(0, {1});
        Bad(2, {2, 3});
        board.Fpga().SetVersion(0xF112, 2);
        MakeImage(6);
        StartJob(1);
        board.Engines().Ms().AttachHost(&host);
    }
    volatile std::sig_atomic_t m_abort = 0;
};

// A first streamed pass that stops early pulls the rest of the window
// through page RAM into the window's memory: with the window a view of the
// image, the module writes the image's own bytes back in their places.
TEST_F(HostWindowJob, AStoppedStreamedProgramLeavesTheImageAsItWas)
{
    StreamedJob();
    host.SetAbortFlag(&m_abort);
    host.SetBlockHook([this](int map, unsigned long block) {
        if (map == 1 && block == 3) m_abort = 1;
    });
    ImagePageInfo w = host.ImageWindow(0, 6, IMG_KIND_STREAM);
    EXPECT_EQ(engine->Program(w), 1);
    host.SetAbortFlag(nullptr);
    EXPECT_TRUE(testsupport::ConsoleHas("StdNand::Program_QS() blk 4 to 5 - Calc CRC"));
    EXPECT_TRUE(host.Image() == m_image);
}

// Program and verify over image windows, then a read into the host's
// read-back buffer: the devices hold the image, the read-back equals it,
// and the image is untouched.
TEST_F(HostWindowJob, ProgramVerifyAndReadKeepTheImageApartFromTheReadBack)
{
    StreamedJob();
    ImagePageInfo w = host.ImageWindow(0, 6, IMG_KIND_STREAM);
    EXPECT_EQ(engine->Program(w), 0);
    board.Engines().Ms().AttachHost(&host);
    w = host.ImageWindow(0, 6, IMG_KIND_STREAM);
    EXPECT_EQ(engine->Verify(w), 0);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 6);
    w = host.ReadWindow(0, 6);
    EXPECT_EQ(engine->Read(w), 0);
    EXPECT_TRUE(host.ReadBack() == m_image);
    EXPECT_TRUE(host.Image() == m_image);
    EXPECT_TRUE(host.FailReports().empty());
}

}  // namespace
}  // namespace enginetest
