// Program and verify through the Quickstride engine: the host streams the
// image into the board's mass-storage engine, the board loads it into the
// page RAM and the state machine programs and compares pages from there.
// Expected device contents come from the bad-block lists alone (the plain
// skip layout), never from the engine.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <tuple>

#include "OpsFixture.h"
#include "OseSim.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 12;
constexpr std::uint32_t kPages = 16;   // 16 pages of 4320 bytes: a block is 135 stream sectors
constexpr std::uint32_t kImageBlocks = 6;
constexpr unsigned long kQsSchemeId = 0x7E5A;

// How the Quickstride test scheme hands out page data.
enum class QsData {
    Window,             // the window's own bytes (mode 0)
    Substitute,         // mode 0 from a buffer of its own
    PerSocketFilled,    // mode 1; it reads the page from the host into the window itself
    PerSocketBorrowed,  // mode 1 straight from the window, which it never fills
};

struct QsSchemeConfig {
    QsData data = QsData::Window;
    unsigned dataLanes = 0xF;   // per-socket modes: lanes that get data
    bool mainOnly = false;      // NumWordsProgPerPageGet leaves the spare area out
    long eccBlock = -1;         // the one logical block the device's own ECC writes
};
QsSchemeConfig g_qs;

class QsScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<QsScheme>(p); }

    unsigned long NumWordsProgPerPageGet(unsigned long block, unsigned long page) override
    {
        return g_qs.mainOnly ? m_page_size : BBMgr_Skip::NumWordsProgPerPageGet(block, page);
    }
    bool QueryExpOnChipECCState(int block) override { return block == g_qs.eccBlock; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override
    {
        const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
        switch (g_qs.data) {
        case QsData::Window:
            break;
        case QsData::Substitute:
            std::memcpy(m_own, data[0], sizeof m_own);
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_own;
            break;
        case QsData::PerSocketFilled:
        case QsData::PerSocketBorrowed:
            if (g_qs.data == QsData::PerSocketFilled) {
                const std::uint64_t at = (static_cast<std::uint64_t>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
                unsigned char* dst = data[0];
                m_flashapi_p->ImageDataGet(at, &dst, m_page_sz_bytes);
            }
            mode = DATA_MODE_PER_SOCKET;
            for (int i = 0; i < MAX_SOCKET_NUM; ++i)
                if (!((g_qs.dataLanes >> i) & 1)) data[i] = nullptr;
            break;
        }
        return r;
    }

private:
    unsigned char m_own[4320];
};

bool Query(BadBlockMgr::BB_SUPPORT_QUERY_E code, void** out)
{
    switch (code) {
    case BadBlockMgr::BBQ_SCHEME_NAME: *out = const_cast<char*>("Quickstride test scheme"); return true;
    case BadBlockMgr::BBQ_UNIQUE_ID: *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(kQsSchemeId)); return true;
    case BadBlockMgr::BBQ_FILE_NAME: *out = const_cast<char*>("..\\QsScheme"); return true;
    case BadBlockMgr::BBQ_CONSTRUCT: *out = reinterpret_cast<void*>(&QsScheme::Construct); return true;
    }
    return false;
}
const int g_registered = BadBlockMgr::AddBBScheme(&Query);

class QsJobTest : public OpsTest {
protected:
    void SetUp() override
    {
        OpsTest::SetUp();
        (void)g_registered;
        g_qs = QsSchemeConfig{};
        board.Engines().Ms().AttachHost(&host);
    }
    // The host's abort comes when the walk asks for the block's selection.
    void AbortWhenBlockIsAskedFor(unsigned long at)
    {
        m_abort = 0;
        host.SetAbortFlag(&m_abort);
        host.SetBlockHook([this, at](int map, unsigned long block) {
            if (map == 1 && block == at) m_abort = 1;
        });
    }
    volatile std::sig_atomic_t m_abort = 0;

    // Four sockets with their own factory bad blocks on the Quickstride FPGA.
    void Sockets(unsigned long scheme = 1)
    {
        Devices(kBlocks, kPages, 4);
        Bad(0, {1});
        Bad(2, {2, 3});
        Bad(3, {5});
        board.Fpga().SetVersion(0xF112, 2);
        MakeImage(kImageBlocks);
        StartJob(scheme);
    }
    ImagePageInfo Stream(std::uint32_t first, std::uint32_t count)
    {
        return host.MakeWindow(first, count, IMG_KIND_STREAM);
    }
    int ProgramStream(std::uint32_t first, std::uint32_t count)
    {
        ImagePageInfo w = Stream(first, count);
        return engine->Program(w);
    }
    int VerifyStream(std::uint32_t first, std::uint32_t count)
    {
        ImagePageInfo w = Stream(first, count);
        return engine->Verify(w);
    }
    sim::MassStorageEngine& Ms() { return board.Engines().Ms(); }
    bool ConsoleHas(const std::string& text) const { return ose_sim::ConsoleText().find(text) != std::string::npos; }
    std::uint64_t WindowBytes(std::uint32_t blocks) const { return static_cast<std::uint64_t>(blocks) * kPages * kPageBytes; }
    // The state machine's program (or compare) transfers, in order.
    std::vector<sim::FpgaStateMachine::Transfer> SmTransfers(bool program)
    {
        std::vector<sim::FpgaStateMachine::Transfer> r;
        for (const auto& t : board.Engines().Sm().Transfers())
            if (t.program == program) r.push_back(t);
        return r;
    }
    std::size_t RamTransfers(bool program) { return SmTransfers(program).size(); }
    // Transfers [from, from + count) took page after page of one pass's
    // stream out of the page RAM ring, starting at ring offset base.
    void ExpectStreamOrder(bool program, std::size_t from, std::size_t count, std::uint32_t base)
    {
        const auto t = SmTransfers(program);
        ASSERT_GE(t.size(), from + count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(t[from + i].dataB, sim::fpga::kQsPageRam + (base + i * kPageBytes) % sim::fpga::kQsPageRamSize)
                << "transfer " << from + i;
    }
    void ExpectEngineIdle()
    {
        EXPECT_EQ(Ms().Ctrl() & sim::MassStorageEngine::kWrap, 0u) << "wrap mode off after the pass";
        EXPECT_EQ((Ms().Ctrl() >> sim::MassStorageEngine::kPagesShift) & 0x3F, 15u) << "16 pages per load again";
    }
};

// ------------------------------------------------------------ the golden job

class QsGoldenTest : public QsJobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QsGoldenTest, ProgramThenVerifyLaysTheImageOutByteForByte)
{
    // The board may have filled either page-RAM half after the seek.
    Ms().SetCurrentBuffer(GetParam());
    Sockets();
    // The windows' memory holds nothing of the image: the devices can only
    // get it, and be compared with it, through the stream.
    const auto streamOnly = [&](std::uint32_t first, std::uint32_t count, bool program) {
        ImagePageInfo w = Stream(first, count);
        std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0);
        return program ? engine->Program(w) : engine->Verify(w);
    };
    // Two windows one after the other, each pass starting from a fresh
    // fill of the page RAM.
    const std::uint32_t base = GetParam() ? 0x2000 : 0;
    ASSERT_EQ(streamOnly(0, 4, true), 0);
    ASSERT_EQ(streamOnly(4, 2, true), 0);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
    // Every page programmed straight from its place in the stream.
    EXPECT_EQ(RamTransfers(true), kImageBlocks * kPages);
    ExpectStreamOrder(true, 0, 4 * kPages, base);
    ExpectStreamOrder(true, 4 * kPages, 2 * kPages, base);
    ExpectEngineIdle();

    ASSERT_EQ(streamOnly(0, 4, false), 0);
    ASSERT_EQ(streamOnly(4, 2, false), 0);
    EXPECT_EQ(RamTransfers(false), kImageBlocks * kPages);
    ExpectStreamOrder(false, 0, 4 * kPages, base);
    ExpectStreamOrder(false, 4 * kPages, 2 * kPages, base);
    EXPECT_TRUE(host.FailReports().empty());
    ExpectEngineIdle();

    // The host hears the position the stream reached after each pass.
    const std::uint64_t loadedPerWindow[] = {WindowBytes(4) - 0x2000, WindowBytes(2) - 0x2000};
    const std::vector<std::uint64_t> expected = {loadedPerWindow[0], WindowBytes(4) + loadedPerWindow[1],
                                                 loadedPerWindow[0], WindowBytes(4) + loadedPerWindow[1]};
    EXPECT_EQ(host.StreamReports(), expected);
    EXPECT_FALSE(ConsoleHas("Calc CRC")) << "every pass walked its whole window";
}

INSTANTIATE_TEST_SUITE_P(Halves, QsGoldenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Buffer1" : "Buffer0"; });

TEST_F(QsJobTest, UnselectedBlockStillPassesThroughTheStream)
{
    Sockets();
    host.SelectBlock(1, 2, false);
    ASSERT_EQ(ProgramStream(0, kImageBlocks), 0);
    // Blocks after the unselected one get their own data, not its.
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks, {2});
    EXPECT_EQ(RamTransfers(true), (kImageBlocks - 1) * kPages);
}

// ---------------------------------------------------------------- failures

struct VerifyFlipCase {
    const char* name;
    unsigned long budget;        // "Error bits allowed in one page"
    std::uint16_t flip;          // bits flipped in one word of lane 1
    bool fails;
};

class QsVerifyBudgetTest : public QsJobTest, public ::testing::WithParamInterface<VerifyFlipCase> {};

TEST_P(QsVerifyBudgetTest, FlippedBitsAgainstThePageBudget)
{
    const VerifyFlipCase& c = GetParam();
    host.SetSetting("Error bits allowed in one page", c.budget);
    Sockets();
    ASSERT_EQ(ProgramStream(0, kImageBlocks), 0);
    const std::uint32_t row = Row(Physical(1, 3), 7);
    Dev(1).FlipStored(row, 100, c.flip);
    EXPECT_EQ(VerifyStream(0, kImageBlocks), 0);
    if (c.fails)
        ExpectOneReport(5, 0x2, (3u << 12) | 7);
    else
        EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Budgets, QsVerifyBudgetTest,
                         ::testing::Values(VerifyFlipCase{"ExactCompare", 0, 0x01, true},
                                           VerifyFlipCase{"WithinBudget", 2, 0x03, false},
                                           VerifyFlipCase{"OverBudget", 2, 0x07, true}),
                         [](const ::testing::TestParamInfo<VerifyFlipCase>& i) { return i.param.name; });

TEST_F(QsJobTest, VerifyOfTheWindowJustProgrammedStopsWhenNoSocketIsLeft)
{
    Sockets();
    ASSERT_EQ(ProgramStream(0, kImageBlocks), 0);
    for (int lane = 0; lane < 4; ++lane) Dev(lane).FlipStored(Row(Physical(lane, 1), 4), 9, 0x10);
    ose_sim::ConsoleClear();
    const std::size_t compares = RamTransfers(false);
    EXPECT_EQ(VerifyStream(0, kImageBlocks), 11);
    ExpectOneReport(5, 0xF, (1u << 12) | 4);
    // Not a first pass: the walk ends at the failing page (page 4 is
    // collected before page 5 would start) and skips the completion.
    EXPECT_EQ(RamTransfers(false) - compares, kPages + 5);
    EXPECT_FALSE(ConsoleHas("Calc CRC"));
    ExpectEngineIdle();
}

// A page program the device fails on one socket.
struct QsDeviceFailCase {
    const char* name;
    int lane;
    std::uint32_t block;   // logical
    std::uint32_t page;
};

class QsDeviceFailTest : public QsJobTest,
                         public ::testing::WithParamInterface<std::tuple<QsDeviceFailCase, bool>> {};

TEST_P(QsDeviceFailTest, FailsItsSocketInTheProgram)
{
    // The state machine's result of a page holds time-outs only: the
    // device's status decides, with or without the read-back.
    const auto& [c, readBack] = GetParam();
    if (readBack) host.SetSetting("Verify After Programming", 1);
    Sockets();
    Dev(c.lane).FailProgramOn(Physical(c.lane, c.block), c.page);
    const unsigned failed = 1u << c.lane;

    EXPECT_EQ(ProgramStream(0, kImageBlocks), 0);
    ExpectOneReport(3, failed, (static_cast<std::uint64_t>(c.block) << 12) | c.page);
    EXPECT_EQ(host.LanesInJob(), 0xFu & ~failed);
    for (int lane = 0; lane < 4; ++lane)
        if (lane != c.lane) ExpectLayout(lane, kImageBlocks);
    EXPECT_EQ(RamTransfers(true), kImageBlocks * kPages) << "every page streamed to the state machine";
    ExpectEngineIdle();
    EXPECT_EQ(VerifyStream(0, kImageBlocks), 0);
    EXPECT_EQ(host.FailReports().size(), 1u) << "the other sockets pass the verify";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, QsDeviceFailTest,
    ::testing::Combine(::testing::Values(QsDeviceFailCase{"FirstPage", 0, 0, 0},
                                         QsDeviceFailCase{"MidBlock", 1, 2, 9},
                                         QsDeviceFailCase{"LastPageOfABlock", 2, 1, kPages - 1},
                                         QsDeviceFailCase{"LastPageOfTheWalk", 3, kImageBlocks - 1, kPages - 1}),
                       ::testing::Bool()),
    [](const auto& i) {
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "ReadBack" : "StatusOnly");
    });

class QsEverySocketFailsTest : public QsJobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QsEverySocketFailsTest, FirstPassWithEverySocketFailedStreamsOnAndFails)
{
    // Logical block 1 fails on every socket, found by the state machine's
    // read-back or by the device's status.
    if (GetParam()) host.SetSetting("Verify After Programming", 1);
    Devices(kBlocks, kPages, 4);
    for (int lane = 0; lane < 4; ++lane) Dev(lane).FailProgramOn(1, 2);
    board.Fpga().SetVersion(0xF112, 2);
    MakeImage(kImageBlocks);
    StartJob(1);
    EXPECT_EQ(ProgramStream(0, kImageBlocks), 6) << "no socket is left";
    ExpectOneReport(3, 0xF, (1u << 12) | 2);
    // The whole window still went through the stream.
    ASSERT_EQ(host.StreamReports().size(), 1u);
    EXPECT_EQ(host.StreamReports()[0], WindowBytes(kImageBlocks) - 0x2000);
    ExpectEngineIdle();
}

INSTANTIATE_TEST_SUITE_P(Checks, QsEverySocketFailsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ReadBack" : "StatusOnly"; });

TEST_F(QsJobTest, AbortedFirstPassCopiesTheRestIntoItsOwnPagesOfTheWindow)
{
    Sockets();
    AbortWhenBlockIsAskedFor(3);
    ImagePageInfo w = Stream(0, kImageBlocks);
    // The window's blocks 4 and 5 are not in memory yet: the completion
    // fills them from the stream.
    auto& bytes = host.WindowBytes();
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(WindowBytes(4)), bytes.end(), 0);
    EXPECT_EQ(engine->Program(w), 1);
    host.SetAbortFlag(nullptr);
    EXPECT_TRUE(ConsoleHas("StdNand::Program_QS() blk 4 to 5 - Calc CRC"));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), m_image.begin())) << "each page in its own place";
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, 4);
    ASSERT_EQ(host.StreamReports().size(), 1u);
    EXPECT_EQ(host.StreamReports()[0], WindowBytes(kImageBlocks) - 0x2000);
}

TEST_F(QsJobTest, FirstPassCompletionNeverWritesPastTheWindowsMemory)
{
    Sockets();
    AbortWhenBlockIsAskedFor(3);
    // Six blocks named, memory for five of them.
    ImagePageInfo w = Stream(0, kImageBlocks);
    w.last_data_p = reinterpret_cast<std::uintptr_t>(w.beg_data_p) + WindowBytes(5) - 1;
    auto& bytes = host.WindowBytes();
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(WindowBytes(4)), bytes.end(), 0);
    const sim::HostError e = ExpectError([&] { engine->Program(w); });
    host.SetAbortFlag(nullptr);
    EXPECT_EQ(e.code, 40);
    EXPECT_FALSE(e.hasText);
    const auto block4 = bytes.begin() + static_cast<std::ptrdiff_t>(WindowBytes(4));
    const auto block5 = bytes.begin() + static_cast<std::ptrdiff_t>(WindowBytes(5));
    EXPECT_TRUE(std::equal(block4, block5, m_image.begin() + static_cast<std::ptrdiff_t>(WindowBytes(4))))
        << "the last block in memory is filled";
    EXPECT_TRUE(std::all_of(block5, bytes.end(), [](unsigned char b) { return b == 0; }))
        << "nothing lands beyond the window's last valid address";
}

TEST_F(QsJobTest, SeekFailureRaises689)
{
    Sockets();
    host.FailSeeks(true);
    const sim::HostError e = ExpectError([&] { ProgramStream(0, kImageBlocks); });
    EXPECT_EQ(e.code, 689);
    EXPECT_FALSE(e.hasText);
}

// -------------------------------------------------- schemes and the stream

TEST_F(QsJobTest, SchemeThatSubstitutesSharedDataIsRefused)
{
    g_qs.data = QsData::Substitute;
    Sockets(kQsSchemeId);
    const sim::HostError e = ExpectError([&] { ProgramStream(0, kImageBlocks); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "buf_p != data_pp[0]");
    EXPECT_TRUE(ConsoleHas("This special BBM might can't run with QS\n"));
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Dev(lane).programs, 0u);
}

TEST_F(QsJobTest, PartialPageIsRefused)
{
    g_qs.mainOnly = true;
    Sockets(kQsSchemeId);
    const sim::HostError e = ExpectError([&] { ProgramStream(0, kImageBlocks); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "QS des not support  partial page yet\n");
}

TEST_F(QsJobTest, PerSocketSchemeThatDoesNotFillTheTestWindowIsRefused)
{
    g_qs.data = QsData::PerSocketBorrowed;
    Sockets(kQsSchemeId);
    const sim::HostError e = ExpectError([&] { ProgramStream(0, kImageBlocks); });
    EXPECT_EQ(e.code, 552);
    EXPECT_EQ(e.text, "QS not compatible with this BBM\n");
    EXPECT_TRUE(ConsoleHas("blk_idx = #0 page_idx = #0 i = 0x0\n"));
}

TEST_F(QsJobTest, PerSocketPagesAreWrittenByTheCpuAndAFailedPageFailsItsSocket)
{
    // Lane 3 gets no data; lane 1 fails one page of logical block 2.
    g_qs.data = QsData::PerSocketFilled;
    g_qs.dataLanes = 0x7;
    Devices(kBlocks, kPages, 4);
    Bad(0, {1});
    Bad(2, {2, 3});
    Dev(1).FailProgramOn(2, 5);
    board.Fpga().SetVersion(0xF112, 2);
    MakeImage(kImageBlocks);
    StartJob(kQsSchemeId);
    EXPECT_EQ(ProgramStream(0, kImageBlocks), 0);
    ExpectOneReport(3, 0x2, (2u << 12) | 5);
    EXPECT_EQ(RamTransfers(true), 0u) << "per-socket pages never go through the state machine";
    ExpectLayout(0, kImageBlocks);
    ExpectLayout(2, kImageBlocks);
    EXPECT_EQ(Dev(3).PagesStored(), 0u) << "a lane without data takes nothing";
    // The rest of lane 1's block was programmed before the failure ended it.
    for (std::uint32_t p = 0; p < 5; ++p)
        EXPECT_TRUE(PageHolds(1, Row(2, p), ImagePage(2, p))) << "page " << p;
    EXPECT_EQ(VerifyStream(0, kImageBlocks), 0);
    EXPECT_EQ(host.FailReports().size(), 1u) << "verify finds the good sockets right";
}

TEST_F(QsJobTest, PerSocketPageThatMiscomparesFailsItsSocket)
{
    g_qs.data = QsData::PerSocketFilled;
    Sockets(kQsSchemeId);
    ASSERT_EQ(ProgramStream(0, kImageBlocks), 0);
    ASSERT_TRUE(host.FailReports().empty());
    Dev(2).FlipStored(Row(Physical(2, 4), 3), 50, 0x01);
    EXPECT_EQ(VerifyStream(0, kImageBlocks), 0);
    // The CPU compares word by word: the address carries the word index.
    ExpectOneReport(5, 0x4, ((4u << 12) | 3) + 50);
    EXPECT_EQ(RamTransfers(false), 0u) << "per-socket pages never go through the state machine";
}

// One-page test window: its fields, and the check that the scheme filled it.
struct PseudoCase {
    const char* name;
    std::size_t lead;    // bytes left 0xDE at the start
    std::size_t trail;   // and at the end
    bool refused;
};

class QsPseudoWindowTest : public QsJobTest, public ::testing::WithParamInterface<PseudoCase> {};

TEST_P(QsPseudoWindowTest, FillCheck)
{
    const PseudoCase& c = GetParam();
    Sockets();
    const std::size_t before = host.AllocationsOutstanding();
    ImagePageInfo w{};
    ASSERT_EQ(engine->CreatePseudoImagePageInfo(w, 3, 5), 1);
    EXPECT_EQ(host.AllocationsOutstanding(), before + 1);
    const std::uint64_t offset = (3ull * kPages + 5) * kPageBytes;
    EXPECT_EQ(w.ImageOffset(), offset);
    EXPECT_EQ(w.seek_pos, offset);
    EXPECT_EQ(w.first_block, 3u);
    EXPECT_EQ(w.num_blocks, 1u);
    EXPECT_EQ(w.img_kind, 1u);
    EXPECT_EQ(w.flag0, 0u);
    EXPECT_EQ(w.flag1, 1u);
    EXPECT_EQ(w.flag2, 1u);
    EXPECT_EQ(w.flag3, 1u);
    EXPECT_EQ(w.flag4, 0u);
    EXPECT_TRUE(ConsoleHas("blk_idx = #3 page_idx = #5 i = 0x37E60\n"));
    EXPECT_EQ(w.last_data_p - reinterpret_cast<std::uintptr_t>(w.beg_data_p), kPageBytes - 1);
    EXPECT_TRUE(std::all_of(w.beg_data_p, w.beg_data_p + kPageBytes, [](unsigned char b) { return b == 0xDE; }));
    std::memset(w.beg_data_p + c.lead, 0x5A, kPageBytes - c.lead - c.trail);
    if (c.refused) {
        const sim::HostError e = ExpectError([&] { engine->DestroyPseudoImagePageInfo(w); });
        EXPECT_EQ(e.code, 552);
    } else {
        engine->DestroyPseudoImagePageInfo(w);
    }
    EXPECT_EQ(w.beg_data_p, nullptr);
    EXPECT_EQ(w.last_data_p, 0u);
    EXPECT_EQ(host.AllocationsOutstanding(), before) << "buffer returned either way";
}

INSTANTIATE_TEST_SUITE_P(Edges, QsPseudoWindowTest,
                         ::testing::Values(PseudoCase{"Filled", 0, 0, false}, PseudoCase{"Lead7", 7, 0, false},
                                           PseudoCase{"Lead8", 8, 0, true}, PseudoCase{"Trail8", 0, 8, false},
                                           PseudoCase{"Trail9", 0, 9, true}),
                         [](const ::testing::TestParamInfo<PseudoCase>& i) { return i.param.name; });

// --------------------------------------------------------- path choice

struct PathCase {
    const char* name;
    const char* setting;
    const char* logLine;   // null: Quickstride stays on
};

class QsPathTest : public QsJobTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(QsPathTest, SettingsThatSwitchQuickstrideOff)
{
    const PathCase& c = GetParam();
    if (c.setting) host.SetSetting(c.setting, 1);
    // The page-buffer path needs no stream: the board gets none, so any
    // use of it would fault.
    if (c.logLine) Ms().AttachHost(nullptr);
    Sockets();
    ASSERT_EQ(ProgramStream(0, kImageBlocks), 0);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
    if (c.logLine) {
        EXPECT_TRUE(LogHas(c.logLine));
        EXPECT_TRUE(host.StreamReports().empty()) << "the page-buffer path does not stream";
        EXPECT_EQ(Ms().SectorsLoaded(), 0u);
    } else {
        EXPECT_EQ(host.StreamReports().size(), 1u);
        ExpectStreamOrder(true, 0, kImageBlocks * kPages, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, QsPathTest,
    ::testing::Values(PathCase{"None", nullptr, nullptr},
                      PathCase{"DisableQuickstride", "Disable Quickstride", "Disable QS as special feature disabled it\n"},
                      PathCase{"SkipFreePages", "Skip Free Pages", "Disable QS as Skip Free Pages enabled.\n"},
                      PathCase{"SkipLastFreeSpace", "Skip Last Free Space", "Disable QS as Skip Free Pages enabled.\n"},
                      PathCase{"OnChipEcc", "Hardware ECC", "Disable QS as On-Chip ECC enabled.\n"}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return i.param.name; });

// Only a block the host selects for programming counts for on-chip ECC.
struct EccCase {
    const char* name;
    bool selected;     // the host selects the block whose device ECC is on
};

class QsEccBlockTest : public QsJobTest, public ::testing::WithParamInterface<EccCase> {};

TEST_P(QsEccBlockTest, OnChipEccOfASelectedBlockSwitchesQuickstrideOff)
{
    const EccCase& c = GetParam();
    g_qs.eccBlock = 2;
    if (!c.selected) host.SelectBlock(1, 2, false);
    if (c.selected) Ms().AttachHost(nullptr);
    Sockets(kQsSchemeId);
    ASSERT_EQ(ProgramStream(0, kImageBlocks), 0);
    const std::vector<std::uint32_t> skipped = c.selected ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{2};
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks, skipped);
    EXPECT_EQ(LogHas("Disable QS as On-Chip ECC enabled.\n"), c.selected);
    EXPECT_EQ(host.StreamReports().size(), c.selected ? 0u : 1u) << "only the Quickstride path streams";
}

INSTANTIATE_TEST_SUITE_P(Selection, QsEccBlockTest,
                         ::testing::Values(EccCase{"Selected", true}, EccCase{"Unselected", false}),
                         [](const ::testing::TestParamInfo<EccCase>& i) { return i.param.name; });

TEST_F(QsJobTest, QuickstrideStaysOffForTheLaterJobsOfTheModule)
{
    host.SetSetting("Disable Quickstride", 1);
    Ms().AttachHost(nullptr);
    Sockets();
    ASSERT_EQ(ProgramStream(0, 3), 0);
    engine->PowerDown();
    // The next job no longer asks for it, yet stays on the page-buffer path.
    host.ClearSetting("Disable Quickstride");
    PowerUp();
    ASSERT_EQ(ProgramStream(3, 3), 0);
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
    EXPECT_TRUE(host.StreamReports().empty());
    EXPECT_EQ(Ms().SectorsLoaded(), 0u);
}

}  // namespace
}  // namespace enginetest
