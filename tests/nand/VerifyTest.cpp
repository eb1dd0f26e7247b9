// Verify with its bit-error budgets on both paths, the state machine's
// pipelined compare, and Read into the image window.
#include <cstring>

#include "OpsFixture.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 24;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 8;

class VerifyTest : public OpsTest {
protected:
    void Programmed(Path path, unsigned long scheme = kOpsSchemeId)
    {
        StartImageJob(path, kBlocks, kPages, {{{}, {}, {1, 4}, {}}}, kImageBlocks, scheme);
        ASSERT_EQ(ProgramAll(), 0);
        ASSERT_TRUE(host.FailReports().empty());
        host.SetCurrentOp(HOST_OP_VERIFY_JOB);
    }
    // Flips `bits` distinct bits of (logical block, page) as lane reads it,
    // eight to a word from `column` on.
    void Flip(int lane, std::uint32_t block, std::uint32_t page, unsigned bits, std::uint32_t column = 50)
    {
        for (; bits > 0; ++column) {
            const unsigned n = bits < 8 ? bits : 8;
            Dev(lane).FlipOnRead(Row(Physical(lane, block), page), column, static_cast<std::uint16_t>((1u << n) - 1));
            bits -= n;
        }
    }
};

// ------------------------------------------------------------ page budget

struct PageBudgetCase {
    const char* name;
    long setting;          // "Error bits allowed in one page"; -1 absent
    int scheme;            // the scheme's ErrorBitsAllowedPerSector
    unsigned bits[4];      // bits flipped in logical block 3 page 6 per lane
    unsigned failing;
};

class PageBudgetTest : public VerifyTest, public ::testing::WithParamInterface<std::tuple<Path, PageBudgetCase>> {};

TEST_P(PageBudgetTest, LanesOverTheSmallerBudgetFail)
{
    const auto [path, c] = GetParam();
    if (c.setting >= 0) host.SetSetting("Error bits allowed in one page", static_cast<unsigned long>(c.setting));
    OpsConfig().bitsPerSector = c.scheme;
    Programmed(path);
    for (int lane = 0; lane < 4; ++lane)
        if (c.bits[lane]) Flip(lane, 3, 6, c.bits[lane]);
    EXPECT_EQ(VerifyAll(), 0);
    if (c.failing == 0) {
        EXPECT_TRUE(host.FailReports().empty());
    } else {
        ExpectOneReport(5, c.failing, (3u << 12) | 6);
    }
    EXPECT_EQ(host.LanesInJob(), 0xFu & ~c.failing);
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, PageBudgetTest,
    ::testing::Combine(::testing::Values(Path::Cpu, Path::StateMachine),
                       ::testing::Values(PageBudgetCase{"Exact", -1, -1, {0, 1, 0, 0}, 0x2},
                                         PageBudgetCase{"TwoAllowed", 2, -1, {2, 3, 1, 0}, 0x2},
                                         PageBudgetCase{"SchemeAllowsFewer", 4, 1, {1, 2, 0, 0}, 0x2},
                                         PageBudgetCase{"SettingAllowsFewer", 1, 6, {2, 1, 0, 3}, 0x9},
                                         PageBudgetCase{"AllWithin", 3, -1, {3, 3, 3, 3}, 0x0},
                                         // Past what the state machine's 4-bit counters hold.
                                         PageBudgetCase{"CounterOverflow", 14, -1, {16, 14, 15, 0}, 0x5})),
    [](const auto& i) {
        return std::string(std::get<0>(i.param) == Path::Cpu ? "Cpu" : "StateMachine") + std::get<1>(i.param).name;
    });

// ----------------------------------------------------------- block budget

TEST_F(VerifyTest, BlockBudgetIsSharedByThePagesOfABlock)
{
    host.SetSetting("Error bits allowed in one page", 2);
    OpsConfig().bitsPerBlock = 3;
    Programmed(Path::StateMachine);
    // Lane 0: 2 + 2 bits in block 5, one more than the block allows; lane 3:
    // 2 + 1 bits, exactly the budget; lane 1: the same bits spread over two
    // blocks, each within its own.
    Flip(0, 5, 0, 2);
    Flip(0, 5, 1, 2);
    Flip(3, 5, 0, 2);
    Flip(3, 5, 1, 1);
    Flip(1, 5, 0, 2);
    Flip(1, 6, 1, 2);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x1, (5u << 12) | 1);
    EXPECT_TRUE(LogHas("Verify blk 5 page 1 - fail Skt4 (2 bit-errors, only 1 bit-errors left allowed in this block)"));
}

TEST_F(VerifyTest, PerSocketPagesChargeEachBitOnce)
{
    // Per-socket pages are compared word by word; the block budget is
    // charged with the bits each word adds, not with the page's total again.
    host.SetSetting("Error bits allowed in one page", 2);
    OpsConfig().bitsPerBlock = 3;
    OpsConfig().perSocket = true;
    Programmed(Path::StateMachine);
    // Lane 0: one bit in each of two words of page 0, one in page 1: 3 in all.
    Flip(0, 5, 0, 1, 60);
    Flip(0, 5, 0, 1, 70);
    Flip(0, 5, 1, 1, 80);
    // Lane 1: the same in page 0, then two bits in one word of page 1: 4.
    Flip(1, 5, 0, 1, 60);
    Flip(1, 5, 0, 1, 70);
    Flip(1, 5, 1, 2, 80);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x2, ((5u << 12) | 1) + 80);
    EXPECT_TRUE(LogHas("Verify blk 5 page 1 - fail Skt3 (2 bit-errors, only 1 bit-errors left allowed in this block)"));
    EXPECT_EQ(host.LanesInJob(), 0xDu);
}

TEST_F(VerifyTest, BlockBudgetNeedsTheStateMachine)
{
    OpsConfig().bitsPerBlock = 100;
    Programmed(Path::Cpu);
    const sim::HostError e = ExpectError([&] { VerifyAll(); });
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "TotallyErrorBitsAllowedInBlock not supported on KBI");
}

TEST_F(VerifyTest, NoBlockBudgetIsNoLimitOnTheCpuPath)
{
    OpsConfig().bitsPerBlock = -1;
    Programmed(Path::Cpu);
    EXPECT_EQ(VerifyAll(), 0);
    EXPECT_TRUE(host.FailReports().empty());
}

// ------------------------------------------------- state-machine pipeline

TEST_F(VerifyTest, PipelinedCompareChargedToItsOwnPage)
{
    OpsConfig().pagesWithoutData = {2, 3};
    Programmed(Path::StateMachine);
    // Page 0 of a block is collected with the next page, page 1 only after
    // the pages without data.
    Flip(2, 3, 0, 1);
    Flip(1, 5, 1, 1);
    EXPECT_EQ(VerifyAll(), 0);
    ASSERT_EQ(host.FailReports().size(), 2u);
    EXPECT_EQ(host.FailReports()[0].mask, 0x4u);
    EXPECT_EQ(host.FailReports()[0].address, 3u << 12);
    EXPECT_EQ(host.FailReports()[1].mask, 0x2u);
    EXPECT_EQ(host.FailReports()[1].address, (5u << 12) | 1);
}

TEST_F(VerifyTest, LastPageOfABlockIsCollected)
{
    Programmed(Path::StateMachine);
    Flip(0, 7, kPages - 1, 1);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x1, (7u << 12) | (kPages - 1));
}

TEST_F(VerifyTest, VerifyLevelComparesTheFirstPagesOnly)
{
    host.SetSetting("Verify Level", 25);
    Programmed(Path::StateMachine);
    Flip(0, 2, 1, 1);   // page 1: inside 8 / 4 pages
    Flip(1, 2, 2, 1);   // page 2: not compared
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x1, (2u << 12) | 1);
}

TEST_F(VerifyTest, PerSocketPagesOnTheStateMachinePath)
{
    OpsConfig().perSocket = true;
    OpsConfig().dataLanes = 0xB;
    Programmed(Path::StateMachine);
    Flip(1, 4, 2, 1, 9);
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x2, ((4u << 12) | 2) + 9);
    EXPECT_EQ(host.LanesInJob(), 0xDu);
}

// ------------------------------------------------------------------ read

class PathTest : public VerifyTest, public ::testing::WithParamInterface<Path> {};

TEST_P(PathTest, OnChipEccBlocksAreComparedWithoutSpare)
{
    host.SetSetting("Hardware ECC", 1);
    Programmed(GetParam());
    Flip(0, 1, 0, 1, 4096 + 10);   // spare: left out
    Flip(3, 1, 0, 1, 4095);        // main area: compared
    EXPECT_EQ(VerifyAll(), 0);
    ExpectOneReport(5, 0x8, 1u << 12);
}

TEST_P(PathTest, ReadIgnoresTheSelectionAndFillsTheWindow)
{
    Programmed(GetParam());
    host.SelectBlock(1, 2, false);
    host.SetCurrentOp(0);
    ImagePageInfo w = Window(0, kImageBlocks);
    std::memset(host.WindowBytes().data(), 0, host.WindowBytes().size());
    EXPECT_EQ(engine->Read(w), 0);
    EXPECT_TRUE(host.FailReports().empty());
    ASSERT_EQ(host.WindowBytes().size(), m_image.size());
    EXPECT_TRUE(host.WindowBytes() == m_image) << "every page of the window, the unselected block's too";
}

TEST_P(PathTest, ReadSkipsPagesWithoutADestination)
{
    Programmed(GetParam());
    OpsConfig().pagesNotRead = {3};
    host.SetCurrentOp(0);
    ImagePageInfo w = Window(0, kImageBlocks);
    std::memset(host.WindowBytes().data(), 0, host.WindowBytes().size());
    const unsigned reads = Dev(0).reads;
    EXPECT_EQ(engine->Read(w), 0);
    EXPECT_EQ(Dev(0).reads - reads, kImageBlocks * (kPages - 1));
    std::vector<std::uint8_t> expected = m_image;
    for (std::uint32_t k = 0; k < kImageBlocks; ++k)
        std::memset(expected.data() + (static_cast<std::size_t>(k) * kPages + 3) * kPageBytes, 0, kPageBytes);
    EXPECT_TRUE(host.WindowBytes() == expected);
}

TEST_P(PathTest, ReadNeverWritesPastTheWindow)
{
    OpsConfig().readWordsExtra = 1;
    Programmed(GetParam());
    ImagePageInfo w = Window(0, 1);
    w.last_data_p = reinterpret_cast<std::uintptr_t>(w.beg_data_p) + kPageBytes - 1;
    const sim::HostError e = ExpectError([&] { engine->Read(w); });
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTest, ::testing::Values(Path::Cpu, Path::StateMachine), PathName);

}  // namespace
}  // namespace enginetest
