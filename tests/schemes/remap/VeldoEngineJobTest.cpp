// "VELDO UBI Style" through the real engine on four simulated sockets, on
// the CPU and state-machine paths: erase, blank check of the lanes that
// have blocks, program and verify, read-back.
#include <algorithm>
#include <cstring>

#include "SchemeJobTest.h"
#include "VeldoTestUtil.h"

namespace enginetest {
namespace {

using Bytes = std::vector<std::uint8_t>;

class VeldoEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

// UBI partition 0: image blocks 1 .. 3 on extent 1 .. 8 (block 2's page 0
// erased); plain partition 1: image blocks 4, 5 on extent 10 .. 13; blank
// blocks 6 .. 10; block 11 the image's tail.
TEST_P(VeldoEngineJob, PartitionsBlankBlocksAndHeaderPages)
{
    constexpr std::uint32_t kImage = 12;
    const remaptest::VeldoPart parts[] = {{0, 3, 1, 8, true}, {3, 2, 10, 4, false}};
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{}, {2}, {7}, {8, 11}}};
    FourSockets(bad, GetParam().path);
    nand.dwImgBlocks = kImage;
    MakeImage(kImage);
    const std::size_t block = static_cast<std::size_t>(m_pages) * kPageBytes;
    remaptest::WriteVeldoHeader(m_image, block, {parts[0], parts[1]}, 2, 8);
    std::copy(remaptest::kSeq.begin(), remaptest::kSeq.end(), m_image.begin() + static_cast<std::ptrdiff_t>(block + 24));
    std::fill_n(m_image.begin() + static_cast<std::ptrdiff_t>(2 * block), kPageBytes, 0xFF);
    std::fill(m_image.begin() + static_cast<std::ptrdiff_t>(6 * block), m_image.end(), 0xFF);
    host.SetImage(m_image, kPageBytes, m_pages);

    StartJob(0xFA);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    EXPECT_EQ(engine->BlankCheck(), 0);
    ProgramAndVerify(kImage);
    EXPECT_TRUE(host.FailReports().empty());

    const Bytes header = remaptest::HeaderPage({m_blocks, m_pages, 4096, 224, 8, 4});
    const Bytes erased(kPageBytes, 0xFF);
    for (int lane = 0; lane < 4; ++lane) {
        const auto& lb = bad[static_cast<std::size_t>(lane)];
        auto nth = [&](const remaptest::VeldoPart& p, std::uint32_t n) -> std::int64_t {
            for (std::uint32_t b = p.pstart; b < p.pstart + p.psize; ++b)
                if (std::find(lb.begin(), lb.end(), b) == lb.end() && n-- == 0) return b;
            return -1;
        };
        std::vector<bool> used(m_blocks, false);
        for (std::uint32_t k = 1; k <= 5; ++k) {
            const bool ubi = k <= 3;
            const std::uint32_t phys = static_cast<std::uint32_t>(nth(parts[ubi ? 0 : 1], ubi ? k - 1 : k - 4));
            used[phys] = true;
            for (std::uint32_t p = 0; p < m_pages; ++p) {
                if (k == 2) {
                    // The empty UBI block: the header page, then erased pages.
                    EXPECT_TRUE(PageHolds(lane, Row(phys, p), p == 0 ? header.data() : erased.data())) << lane << " " << p;
                    continue;
                }
                EXPECT_TRUE(PageHolds(lane, Row(phys, p), ImagePage(k, p))) << lane << " " << k << " " << p;
            }
        }
        for (std::uint32_t j = 0; j < 5; ++j) {
            const std::int64_t phys = nth(parts[0], 3 + j);
            if (phys < 0) continue;
            used[static_cast<std::size_t>(phys)] = true;
            EXPECT_TRUE(PageHolds(lane, Row(static_cast<std::uint32_t>(phys), 0), header.data())) << lane << " " << j;
        }
        for (std::uint32_t b = 0; b < m_blocks; ++b)
            if (std::find(lb.begin(), lb.end(), b) == lb.end() && !used[b]) {
                EXPECT_TRUE(BlockErased(lane, b)) << lane << " " << b;
            }
    }
    // Read-back of the image blocks every lane has: the device's pages.
    const std::vector<std::uint8_t> read = ReadAll(kImage);
    for (std::uint32_t p = 0; p < m_pages; ++p)
        EXPECT_EQ(std::memcmp(WindowPage(read, 1, p), ImagePage(1, p), kPageBytes), 0) << p;
    EXPECT_EQ(std::memcmp(WindowPage(read, 2, 0), header.data(), kPageBytes), 0);
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, VeldoEngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
