// "MTK File Trans format" through the real engine on four simulated
// sockets, on the state machine and on Quickstride: program, verify and
// read an image with bad blocks in the code and file-system areas; every
// device holds the pages the scheme builds at the blocks the layout maps,
// worked out here from the bad-block lists and the definitions.
#include "MtkTestUtil.h"
#include "MtkJobTest.h"

namespace enginetest {
namespace {

using mtktest::Bytes;
using mtktest::Layout;

constexpr std::uint32_t kBlocks = 272;   // S + 256: one region
constexpr std::uint32_t kPages = 2;
constexpr std::uint32_t kMaxBad = 4;
constexpr std::uint32_t kOffered = kBlocks - kMaxBad;

Layout JobLayout()
{
    Layout l;
    l.parts = {{0, 3, 1, 1}, {3, 4, 1, 1}, {7, 3, 1, 0}, {12, 256, 0, 6}};
    l.placement = {0, 1, 2, 3, 4, 5};
    return l;
}

using MtkEngineJob = MtkJobTest;

TEST_P(MtkEngineJob, DevicesHoldTheBuiltPagesAtTheMappedBlocks)
{
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{1, 5}, {12, 40}, {2, 13}, {}}};
    JobDevices(bad, kBlocks, kPages, kMaxBad);
    const Layout l = JobLayout();
    for (const auto& [name, value] : mtktest::Settings(l, false)) host.SetSetting(name, value);
    // On this part's page the pattern page's code starts at spare byte 0,
    // the factory-mark byte, so the image check of that byte is off (as a
    // user of the layout must have it).
    host.SetSetting("Check BB Marker In DataFile", 0);
    MakeImage(kBlocks);
    // The placement table in the block after the pattern block (19).
    for (std::size_t k = 0; k < l.placement.size(); ++k)
        tabletest::SetLe32(m_image, 19 * kPages * kPageBytes + 4 * k, l.placement[k]);
    host.SetImage(m_image, kPageBytes, kPages);
    StartJob(mtktest::kMtk);
    ASSERT_TRUE(engine);

    EraseProgramVerify(kOffered);

    const schemetest::Geometry g{kBlocks, kPages, 4096, 224, 8, kMaxBad};
    for (int lane = 0; lane < 4; ++lane) {
        const auto& b = bad[static_cast<std::size_t>(lane)];
        const auto map = mtktest::RefMap(l, false, b, 10);
        std::vector<bool> used(kBlocks, false);
        for (auto [k, phys] : map) {
            used[phys] = true;
            for (std::uint32_t p = 0; p < kPages; ++p) {
                Bytes want = Page(k, p);
                if (k == 0 && p == 0) {
                    for (std::size_t r = 0; r < 8; ++r)
                        for (std::uint32_t j = 1; j <= 6; ++j)
                            tabletest::SetLe16(want, 64 * r + 50 + 2 * (j - 1), j < 3 ? map.at(j) : 0);
                    mtktest::RefSpare(want, g, false, 0);
                } else if (k == 3 && p == 0) {
                    for (std::uint32_t m = 0; m < 4; ++m) tabletest::SetLe32(want, 4 * m, map.at(4 + m));
                    mtktest::RefSpare(want, g, false, 0);
                } else if (k == 3 && p == 1) {
                    for (std::uint32_t j = 1; j <= 10; ++j)
                        tabletest::SetLe32(want, 16 * (j - 1) + 8, j == 1 ? map.at(3) : j == 2 ? map.at(7) : 0);
                    const std::uint8_t enfb[] = {'E', 'N', 'F', 'B'};
                    std::copy(enfb, enfb + 4, want.begin() + 12);
                    tabletest::SetLe16(want, 160, 2);
                    mtktest::RefSpare(want, g, false, 0);
                } else if (k == 18 && p == 0) {
                    std::uint32_t n = 0;
                    for (std::uint32_t x : b) n += x >= 12 && x < 268;
                    tabletest::SetLe32(want, 64, n + 12);
                    tabletest::SetLe32(want, 320, n + 12);
                    mtktest::RefSpare(want, g, true, n + 12);
                }
                EXPECT_TRUE(PageHolds(lane, Row(phys, p), want.data()))
                    << "lane " << lane << " logical " << k << " block " << phys << " page " << p;
            }
        }
        // Nothing else was programmed: the gap, the table block and the tail.
        for (std::uint32_t x = 0; x < kBlocks; ++x) {
            if (used[x] || std::find(b.begin(), b.end(), x) != b.end()) continue;
            EXPECT_TRUE(BlockErased(lane, x)) << "lane " << lane << " block " << x;
        }
    }

    // Read back (the highest socket still in the job, lane 0): a file-system
    // block and a plain code block as the image has them.
    ImagePageInfo w = host.MakeWindow(0, kOffered);
    std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0);
    EXPECT_EQ(engine->Read(w), 0);
    for (std::uint32_t k : {8u, 14u})
        for (std::uint32_t p = 0; p < kPages; ++p)
            EXPECT_TRUE(std::equal(ImagePage(k, p), ImagePage(k, p) + kPageBytes,
                                   host.WindowBytes().begin() + static_cast<std::ptrdiff_t>((k * kPages + p) * kPageBytes)))
                << "read back logical " << k << " page " << p;
}

INSTANTIATE_TEST_SUITE_P(Paths, MtkEngineJob, ::testing::ValuesIn(kMtkJobPaths), MtkJobPathName);

}  // namespace
}  // namespace enginetest
