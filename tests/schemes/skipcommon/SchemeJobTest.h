// Whole scheme jobs through the real engine on four simulated sockets: the
// devices and their factory bad blocks, program-and-verify and read walks
// over one window, and what the devices must hold under a skip layout.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "OpsFixture.h"
#include "TestSupport.h"

namespace enginetest {

// The two engine paths a job runs on, as a readable test parameter.
struct JobPath {
    Path path;
    const char* name;
};

inline void PrintTo(const JobPath& p, std::ostream* os) { *os << p.name; }

inline const JobPath kJobPaths[] = {{Path::Cpu, "cpu"}, {Path::StateMachine, "state_machine"}};

inline std::string JobPathName(const ::testing::TestParamInfo<JobPath>& i) { return i.param.name; }

class SchemeJobTest : public OpsTest {
protected:
    static constexpr std::uint32_t kJobBlocks = 24;
    static constexpr std::uint32_t kJobPages = 16;

    // Devices of `blocks` blocks of `pages` pages on every socket, these
    // factory bad blocks per lane, the engine on `path`.
    void FourSockets(std::array<std::vector<std::uint32_t>, 4> bad, Path path = Path::StateMachine,
                     std::uint32_t blocks = kJobBlocks, std::uint32_t pages = kJobPages, std::uint32_t maxBad = 4)
    {
        Devices(blocks, pages, maxBad);
        for (int lane = 0; lane < 4; ++lane) Bad(lane, bad[static_cast<std::size_t>(lane)]);
        UsePath(path);
    }

    // Program, then verify, over one window of the job's logical blocks.
    void ProgramAndVerify(std::uint32_t logicalBlocks)
    {
        ImagePageInfo w = Window(0, logicalBlocks);
        EXPECT_EQ(engine->Program(w), 0);
        w = Window(0, logicalBlocks);
        EXPECT_EQ(engine->Verify(w), 0);
    }

    // Reads `blocks` logical blocks into a zeroed window; its bytes.
    std::vector<std::uint8_t> ReadAll(std::uint32_t blocks)
    {
        ImagePageInfo w = Window(0, blocks);
        std::memset(host.WindowBytes().data(), 0, host.WindowBytes().size());
        EXPECT_EQ(engine->Read(w), 0);
        return host.WindowBytes();
    }

    const std::uint8_t* WindowPage(const std::vector<std::uint8_t>& w, std::uint32_t block, std::uint32_t page) const
    {
        return w.data() + (static_cast<std::size_t>(block) * m_pages + page) * kPageBytes;
    }

    // The n-th good block of a lane at or after block `from`.
    std::uint32_t NthGood(int lane, std::uint32_t from, std::uint32_t n) const
    {
        return testsupport::NthGoodFrom(m_bad[static_cast<std::size_t>(lane)], from, n);
    }

    void ExpectImageBlockAt(int lane, std::uint32_t logical, std::uint32_t physical)
    {
        for (std::uint32_t p = 0; p < m_pages; ++p)
            EXPECT_TRUE(PageHolds(lane, Row(physical, p), ImagePage(logical, p)))
                << "lane " << lane << " logical " << logical << " on block " << physical << " page " << p;
    }

    // Under the plain skip layout every lane holds the page the scheme
    // builds (listPage(lane)) in page `page` of logical block 0, and the
    // image's page everywhere else in the first `imageBlocks` blocks.
    void ExpectListPageAmidImage(std::uint32_t imageBlocks, std::uint32_t page,
                                 const std::function<std::vector<std::uint8_t>(int lane)>& listPage)
    {
        for (int lane = 0; lane < 4; ++lane) {
            const std::vector<std::uint8_t> list = listPage(lane);
            EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, 0), page), list.data())) << "lane " << lane;
            for (std::uint32_t k = 0; k < imageBlocks; ++k)
                for (std::uint32_t p = 0; p < m_pages; ++p) {
                    if (k == 0 && p == page) continue;
                    EXPECT_TRUE(PageHolds(lane, Row(Physical(lane, k), p), ImagePage(k, p)))
                        << "lane " << lane << " logical " << k << " page " << p;
                }
        }
    }
};

}  // namespace enginetest
