// The engine paths the MTK scheme jobs run on, the state machine and
// Quickstride, as a test parameter, and the window of one job on each.
#pragma once
#include <algorithm>
#include <cstdint>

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
};

}  // namespace enginetest
