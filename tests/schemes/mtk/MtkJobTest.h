// The engine paths the MTK scheme jobs run on, the state machine and
// Quickstride, as a test parameter, and the window of one job on each.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "SchemeJobTest.h"

namespace enginetest {

enum class JobKind { StateMachine, Quickstride };

struct MtkJobPath {
    JobKind kind;
    const char* name;
};

inline const MtkJobPath kMtkJobPaths[] = {{JobKind::StateMachine, "state_machine"},
                                          {JobKind::Quickstride, "quickstride"}};

inline std::string MtkJobPathName(const ::testing::TestParamInfo<MtkJobPath>& i) { return i.param.name; }

class MtkJobTest : public SchemeJobTest, public ::testing::WithParamInterface<MtkJobPath> {
protected:
    // Devices of `blocks` blocks of `pages` pages on every socket, these
    // factory bad blocks per lane, the engine on the parameter's path.
    void JobDevices(const std::array<std::vector<std::uint32_t>, 4>& bad, std::uint32_t blocks, std::uint32_t pages,
                    std::uint32_t maxBad)
    {
        Devices(blocks, pages, maxBad);
        for (int lane = 0; lane < 4; ++lane) Bad(lane, bad[static_cast<std::size_t>(lane)]);
        UseJobPath();
    }

    // The FPGA of the parameter's path.
    void UseJobPath()
    {
        if (GetParam().kind == JobKind::Quickstride) {
            board.Fpga().SetVersion(0xF112, 2);
            board.Engines().Ms().AttachHost(&host);
        } else {
            UsePath(Path::StateMachine);
        }
    }

    // One window over `blocks` logical blocks. A streamed window's memory
    // holds nothing of the image: the devices get the image pages through
    // the stream and the built pages from what the scheme fetches.
    ImagePageInfo JobWindow(std::uint32_t blocks)
    {
        if (GetParam().kind == JobKind::StateMachine) return host.MakeWindow(0, blocks);
        ImagePageInfo w = host.MakeWindow(0, blocks, IMG_KIND_STREAM);
        std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0);
        return w;
    }

    // Erase, then program and verify through one window of `blocks`
    // logical blocks each; no socket fails.
    void EraseProgramVerify(std::uint32_t blocks)
    {
        EXPECT_EQ(engine->Erase(), 0);
        ImagePageInfo w = JobWindow(blocks);
        EXPECT_EQ(engine->Program(w), 0);
        w = JobWindow(blocks);
        EXPECT_EQ(engine->Verify(w), 0);
        EXPECT_TRUE(host.FailReports().empty());
    }

    // The image's page, main and spare bytes.
    std::vector<std::uint8_t> Page(std::uint32_t block, std::uint32_t p) const
    {
        const std::uint8_t* at = ImagePage(block, p);
        return std::vector<std::uint8_t>(at, at + kPageBytes);
    }
};

}  // namespace enginetest
