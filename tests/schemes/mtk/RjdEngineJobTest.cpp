// The RJD layouts through the real engine on four simulated sockets, on
// the state machine and on Quickstride: erase, program and verify; every
// code block's data pages at the block the layout maps on that socket, and
// each socket's own table pages, worked out here from its bad blocks.
#include <algorithm>

#include "MtkJobTest.h"
#include "RjdTestUtil.h"

namespace enginetest {
namespace {

using rjdtest::Bytes;

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 4;
constexpr std::uint32_t kMaxBad = 3;
// Of 24 blocks, 21 are offered, the number a socket still has good when it carries the full three
// bad ones. A longer bad list in a test would leave a socket short.
constexpr std::uint32_t kOffered = kBlocks - kMaxBad;

class RjdEngineJob : public MtkJobTest {
protected:
    // Devices, settings and image are set before StartJob, so the job begins with all of them in
    // place. Without an engine Start returns before the erase.
    void Start(const std::array<std::vector<std::uint32_t>, 4>& bad, unsigned long scheme, const rjdtest::Layout& l)
    {
        JobDevices(bad, kBlocks, kPages, kMaxBad);
        for (const auto& [name, value] : rjdtest::Settings(l)) host.SetSetting(name, value);
        MakeImage(kBlocks);
        StartJob(scheme);
        ASSERT_TRUE(engine);
        EraseProgramVerify(kOffered);
    }

    // The image page with `patch` applied and the non-FS spare code.
    template <class Patch>
    Bytes Built(std::uint32_t block, std::uint32_t p, Patch&& patch) const
    {
        // Works on its own copy of the page. The patch goes in first so that the spare code covers
        // the patched bytes.
        Bytes page = Page(block, p);
        patch(page);
        rjdtest::RefSpare(page, kGeo, false, true, 0);
        return page;
    }

    // Every page of a code block at its home but the table pages.
    void ExpectDataPages(int lane, std::uint32_t logical, std::uint32_t phys,
                         const std::vector<std::uint32_t>& tablePages = {})
    {
        // Listed pages are skipped because their bytes differ from the image; an empty list
        // compares all four.
        for (std::uint32_t p = 0; p < kPages; ++p)
            if (std::find(tablePages.begin(), tablePages.end(), p) == tablePages.end()) {
                EXPECT_TRUE(PageHolds(lane, Row(phys, p), ImagePage(logical, p)))
                    << "lane " << lane << " logical " << logical << " page " << p;
            }
    }

    const schemetest::Geometry kGeo{kBlocks, kPages, 4096, 224, 8, kMaxBad};
};

TEST_P(RjdEngineJob, Mode3EverySocketHoldsItsOwnTables)
{
    rjdtest::Layout l;
    l.feature = 3;
    l.parts = {{2, 3}, {5, 4}, {9, 5, 0x01}};
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3}, {5, 10}, {}, {1, 2}}};
    Start(bad, rjdtest::kRjd, l);
    for (int lane = 0; lane < 4; ++lane) {
        // Logical 2 takes good block 0 of the socket. With block 3 bad on lane 0, logical 5 asks
        // for index 3 and lands on block 4.
        auto T = [&](std::uint32_t L) { return NthGood(lane, 0, L - 2); };
        for (std::uint32_t L = 2; L < 14; ++L)
            ExpectDataPages(lane, L, T(L), L == 2 ? std::vector<std::uint32_t>{0}
                                           : L == 5 ? std::vector<std::uint32_t>{kPages - 1}
                                           : L == 9 ? std::vector<std::uint32_t>{0}
                                                    : std::vector<std::uint32_t>{});
        // Eight copies, 64 bytes apart, each hold six 16-bit entries from byte 50. Only logical 3
        // and 4 remain in the first partition, so the last four entries are zero; lane 3, with 1
        // and 2 bad, gets 3, 4, 0, 0, 0, 0.
        const Bytes boot = Built(2, 0, [&](Bytes& p) {
            for (int k = 0; k < 8; ++k)
                for (std::uint32_t m = 1; m <= 6; ++m) tabletest::SetLe16(p, 64 * k + 50 + 2 * (m - 1), 2 + m < 5 ? T(2 + m) : 0);
        });
        EXPECT_TRUE(PageHolds(lane, Row(T(2), 0), boot.data())) << "lane " << lane;
        // The entry count is the partition's size, but the first entry is the block after this
        // one, so the fifth is T(14), one past the partition's last block.
        const Bytes list = Built(9, 0, [&](Bytes& p) {
            for (std::uint32_t k = 0; k < 5; ++k) tabletest::SetLe32(p, 4 * k, T(10 + k));
        });
        EXPECT_TRUE(PageHolds(lane, Row(T(9), 0), list.data())) << "lane " << lane;
    }
}

TEST_P(RjdEngineJob, V306Mode1WithExHeaderAndBImage)
{
    rjdtest::Layout l;
    l.feature = 1;
    l.parts = {{2, 2}, {4, 2}, {6, 2}, {8, 3}, {11, 2, 0x01}, {13, 2, 0x80}};
    // Two block numbers in one value: 4 in the low half, 5 in the high half.
    l.exBlock = 5u << 16 | 4u;
    l.exAddr = 4096 - 100;
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3}, {9, 10}, {}, {17}}};
    Start(bad, rjdtest::kV306, l);
    for (int lane = 0; lane < 4; ++lane) {
        // The index jumps by five from logical 8 on: logical 7 uses index 5, logical 8 index 11.
        // On lane 1, with 9 and 10 bad, logical 8 is block 13.
        auto T = [&](std::uint32_t L) { return NthGood(lane, 0, L < 8 ? L - 2 : L - 2 + 5); };
        for (std::uint32_t L : {3u, 7u, 8u, 9u, 10u, 12u, 13u, 14u}) ExpectDataPages(lane, L, T(L));
        ExpectDataPages(lane, 11, T(11), {0});
        ExpectDataPages(lane, 6, T(6), {0, 1, 2});
        const Bytes list = Built(11, 0, [&](Bytes& p) {
            for (std::uint32_t k = 0; k < 2; ++k) tabletest::SetLe32(p, 4 * k, T(12 + k));
        });
        EXPECT_TRUE(PageHolds(lane, Row(T(11), 0), list.data())) << "lane " << lane;
        // Each ex-header block's own bytes, patched: first 100 bytes on
        // page 0 (entries at 32 ... 75 among them).
        for (std::uint32_t block : {4u, 5u}) {
            // The header starts at byte 3996, so the last entry ends at 4072, still on page 0.
            // Both blocks carry the same three entries.
            const Bytes ex0 = Built(block, 0, [&](Bytes& p) {
                tabletest::SetLe32(p, 3996 + 32, T(4));
                tabletest::SetLe32(p, 3996 + 36, T(5));
                tabletest::SetLe32(p, 3996 + 72, T(5));
            });
            EXPECT_TRUE(PageHolds(lane, Row(T(block), 0), ex0.data())) << "lane " << lane << " block " << block;
            // The empty patch keeps the main bytes; only the spare code is worked out anew.
            const Bytes ex1 = Built(block, 1, [](Bytes&) {});
            EXPECT_TRUE(PageHolds(lane, Row(T(block), 1), ex1.data())) << "lane " << lane << " block " << block;
        }
    }
}

// Both tests run once for each path with the same expected bytes.
INSTANTIATE_TEST_SUITE_P(Paths, RjdEngineJob, ::testing::ValuesIn(kMtkJobPaths), MtkJobPathName);

}  // namespace
}  // namespace enginetest
