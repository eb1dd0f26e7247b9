// BadBlockMgr's life cycle, its lists and the defaults of its operations.
#include <gtest/gtest.h>

#include <memory>

#include "BBMgr_Skip.h"
#include "LM_Phapi.h"
#include "OseSim.h"
#include "SchemeHarness.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using testsupport::HostErrorOf;

// Builds the case the tests below start from: scheme ID 0x1 on a 64-block part whose bad block
// maximum is badMax. Callers adjust lanes or settings on the returned copy before a SchemeHarness
// takes it.
SchemeCase Skip(std::uint32_t badMax = 40)
{
    SchemeCase c;
    c.schemeId = 0x1;
    c.geo = Geometry::ThisPart(64, badMax);
    return c;
}

TEST(BadBlockMgrLife, InitializeTakesListsFromTheModuleHeap)
{
    SchemeHarness h(Skip(40));
    BadBlockMgr& s = h.Construct();
    // Read after Construct, so the difference below counts what Initialize takes and not what
    // building the object took.
    const std::size_t before = ose_sim::HeapInUse();
    EXPECT_EQ(s.NumWordsProgPerPageGet(0, 0), 4096u) << "spare not programmed before Initialize";
    h.Initialize();
    // Four lists and one array of unsigned long, each with 41 places: the maximum of 40 plus one.
    // That extra place is why a maximum of 0 still leaves room for one block.
    EXPECT_EQ(ose_sim::HeapInUse() - before, 4 * 41 * sizeof(BB_LIST_ENTRY) + 41 * sizeof(unsigned long));
    // 4096 words of page data plus 224 words of spare give 4320.
    EXPECT_EQ(s.NumWordsProgPerPageGet(0, 0), 4320u);
    EXPECT_EQ(s.NumWordsReadPerPageGet(3, 7), 4320u);
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, &s);
    EXPECT_TRUE(testsupport::ConsoleHas("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled"));
    // Finish ends the scheme and the static pointer to it is null afterwards, so the comparison
    // with &s has to stand before this call.
    EXPECT_TRUE(h.Finish().empty());
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, nullptr);
}

TEST(BadBlockMgrLife, ListOperationsBeforeInitializeRaise32)
{
    SchemeHarness h(Skip());
    BadBlockMgr& s = h.Construct();
    // The object exists but its lists do not yet: both list operations must raise an error instead
    // of touching them.
    auto e = HostErrorOf([&] { s.NewDevicesNotify(); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "not intialized");
    e = HostErrorOf([&] { s.ReportBadBlock(1, 3); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "not intialized");
}

TEST(BadBlockMgrLife, RequiredGoodAreaMustFitTheDevice)
{
    struct Row {
        unsigned long start;
        unsigned long count;
        bool fits;
    };
    // The limit is start + count against 64 blocks: 60 + 5 = 65 is refused, 60 + 4 = 64 just fits.
    // In the last row the sum wraps to 0 where unsigned long has 32 bits, so a plain comparison of
    // the sum would let it through.
    const Row rows[] = {{60, 5, false}, {60, 4, true}, {0, 64, true}, {1, 0xFFFFFFFFul, false}};
    for (const Row& r : rows) {
        SchemeCase c = Skip();
        c.settings = {{"Required good block area: Start block", r.start},
                      {"Required good block area: Number of blocks", r.count}};
        SchemeHarness h(c);
        // Construct accepts any of these areas; the range is checked in Initialize, which is why
        // only that call is wrapped for the error.
        h.Construct();
        if (r.fits) {
            h.Initialize();
            continue;
        }
        auto e = HostErrorOf([&] { h.Initialize(); });
        EXPECT_EQ(e.code, 553) << r.start << "+" << r.count;
        EXPECT_EQ(e.text, "NeededGoodBlock area exceeds device size.");
    }
}

TEST(BadBlockMgrLife, SpareAreaSettingIsLoggedByName)
{
    // Values 6 and 7 lie past the named options and share one text. The texts are compared letter
    // by letter, so their spelling here is part of the expected log.
    const std::pair<unsigned long, const char*> rows[] = {
        {0, "unused"},    {1, "enabled"},          {2, "ecc"},       {3, "ecc linux"},
        {4, "update ecc field"}, {5, "ecc imx31"}, {6, "unkonw option"}, {7, "unkonw option"},
    };
    for (auto [value, name] : rows) {
        SchemeCase c = Skip();
        c.settings = {{"Spare area", value}};
        SchemeHarness h(c);
        BadBlockMgr& s = h.Construct();
        h.Initialize();
        // Initialize must write this line last, since back() looks at nothing earlier in the job
        // log.
        EXPECT_EQ(h.Host().JobLog().back(), std::string("Spare Area settings = ") + name);
        EXPECT_TRUE(testsupport::ConsoleHas(
            "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling"));
        EXPECT_EQ(s.NumWordsProgPerPageGet(0, 0), 4320u) << "the spare area is programmed whatever it says";
    }
    // Without the setting there is no line at all, not even one for a default value.
    SchemeHarness none(Skip());
    none.Construct();
    none.Initialize();
    for (const auto& l : none.Host().JobLog()) EXPECT_EQ(l.find("Spare Area"), std::string::npos);
}

TEST(BadBlockMgrLists, ZeroMaximumStillListsOneBlock)
{
    SchemeCase c = Skip(0);
    // Only lane 0 takes part, so the other sockets show up as disabled in the report.
    c.lanes = 0x1;
    SchemeHarness h(c);
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    s.NewDevicesNotify();
    // The list has room for one block: 9 is kept, while 12 is counted but not stored. The report
    // therefore says 2 found and 1 listed.
    s.ReportBadBlock(0x1, 9);
    s.ReportBadBlock(0x1, 12);
    unsigned long* table = nullptr;
    EXPECT_EQ(s.GetBadBlockTable(0, &table), 1u);
    EXPECT_EQ(table[0], 9u);
    s.PostBadBlockInfo();
    const auto& log = h.Host().JobLog();
    // The report ends with one line per socket, lane 0 first and numbered 4 - lane: lane 0 is Skt4
    // at size - 4 and lane 1 is Skt3 at size - 3. The size check keeps the unsigned subtraction
    // from wrapping.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4], "Skt4 bad blocks= < 2> found(only  1 listed) 9,");
    EXPECT_EQ(log[log.size() - 3], "Skt3 bad blocks= <disabled> ");
}

TEST(BadBlockMgrLists, MaskAddsToEveryNamedLaneAndNewDevicesEmpties)
{
    SchemeHarness h(Skip());
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    s.NewDevicesNotify();
    // Mask 0x5 names lanes 0 and 2, mask 0x4 lane 2 alone. Lane 0 then holds {7}, lane 1 nothing
    // and lane 2 {7, 9}, in the order reported.
    EXPECT_EQ(s.ReportBadBlock(0x5, 7), 0);
    EXPECT_EQ(s.ReportBadBlock(0x4, 9), 0);
    unsigned long* t = nullptr;
    EXPECT_EQ(s.GetBadBlockTable(0, &t), 1u);
    EXPECT_EQ(t[0], 7u);
    EXPECT_EQ(s.GetBadBlockTable(1, &t), 0u);
    EXPECT_EQ(t[0], 0u) << "the scratch table is zeroed first";
    EXPECT_EQ(s.GetBadBlockTable(2, &t), 2u);
    EXPECT_EQ(t[0], 7u);
    EXPECT_EQ(t[1], 9u);
    s.NewDevicesNotify();
    EXPECT_EQ(s.GetBadBlockTable(2, &t), 0u);
    EXPECT_EQ(t[0], 0u);
}

TEST(BadBlockMgrDefaults, OperationsASchemeDoesNotReplace)
{
    SchemeHarness h(Skip());
    // The defaults are seen through the skip scheme, so these values hold as long as that scheme
    // replaces none of these operations.
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    unsigned char table[64] = {};
    int mode = 0;
    int count = 0;
    unsigned long* blocks = nullptr;
    EXPECT_EQ(s.ReportBackBadBlock(table), 0);
    EXPECT_EQ(s.GetBlocksToMarkBad(&mode, &blocks, table, &count), 2);
    EXPECT_EQ(s.FillBadBlocksWithZeros(), 0);
    EXPECT_EQ(s.EraseBadBlockBeforeFillWithZeros(), 0);
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0);
    unsigned long aux = 0;
    // The count above is 0, so index 0 is already out of range; the answer is all ones and not
    // block 0, which would be a real block number.
    EXPECT_EQ(s.GetPreProgBlock(0, &aux), 0xFFFFFFFFu);
    EXPECT_FALSE(s.BBMDisturbBlankCheck());
    EXPECT_EQ(s.BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
    EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
    int page = 0;
    unsigned short words[4] = {};
    EXPECT_EQ(s.BB_MarkQueryPage(0, 0, page, words, words), 0);
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 0, words), 0xFF00);
    EXPECT_EQ(s.BB_MarkGetNumPages(0), 0);
    int blk = 0;
    EXPECT_EQ(s.BB_TableQueryPage(0, blk, page), 0);
    unsigned short* bufs[4] = {};
    EXPECT_EQ(s.BB_TableAnalyzeResult(0, bufs), 0);
    EXPECT_EQ(s.BB_TableGetNumPages(), 0);
    EXPECT_FALSE(s.BB_GetBadBlockInfo(table));
    EXPECT_EQ(s.GetPIValue(&aux, 0), 0u);
    EXPECT_FALSE(s.QueryExpOnChipECCState(0));
    EXPECT_FALSE(s.NeedBBMStyleErase());
    // A negative answer can be told apart from an allowance of 0 error bits.
    EXPECT_EQ(s.ErrorBitsAllowedPerSector(0), -1);
    EXPECT_EQ(s.TotallyErrorBitsAllowedInBlock(0), -1);
}

TEST(BadBlockMgrServices, TheSocketMaskSetsUpTheServiceObjectFirst)
{
    SchemeCase c = Skip();
    // Lane 3 stays out of the job, which makes the last report line, Skt1, read disabled.
    c.lanes = 0x7;
    SchemeHarness h(c);
    BadBlockMgr& s = h.Construct();
    h.Initialize();
    h.Detect();
    // As before the host's first call that needs the service object.
    LM_Phapi::m_initialized = false;
    theLM_Phapi.m_pReg6 = hw::Reg16();
    s.PostBadBlockInfo();
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(h.Host().JobLog().back(), "Skt1 bad blocks= <disabled> ");
    // The report has just set the service object up, so flag and register are put back for the
    // translation to prove that it does the same by itself.
    LM_Phapi::m_initialized = false;
    theLM_Phapi.m_pReg6 = hw::Reg16();
    unsigned long phys[4] = {};
    s.BlockNumTranslate_Skip(3, phys, 0);
    EXPECT_TRUE(LM_Phapi::m_initialized);
    // Lane 3 is outside mask 0x7, yet its slot is filled. The array started at zero, so the 3 must
    // come from the call.
    EXPECT_EQ(phys[3], 3u);
    schemetest::ExpectClean(h);
}

// A scheme with page buffers of its own for programming: reading back must
// still land in the image window.
class OwnPages : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<OwnPages>(p); }
    // Points every socket at the object's own buffer. Had the read path gone through this
    // override, it would return buf and not an address inside the image window.
    int PageDataGet(unsigned long, unsigned long, DATA_MODE_E& mode, unsigned char** data, ImagePageInfo&) override
    {
        mode = DATA_MODE_PER_SOCKET;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = buf;
        return 0;
    }
    unsigned char buf[8] = {};
};

TEST(BadBlockMgrDefaults, ReadBackUsesTheBaseLookupNotTheOverride)
{
    // This test wires board, host and services by hand instead of through SchemeHarness, so it
    // clears the static service state itself, here and again at the end.
    LM_Phapi::ResetForTest();
    sim::SimBoard board(1, 5);
    sim::SimHost host;
    host.AttachBoard(&board);
    host.SetSocketsInJob(0xF);
    LM_Phapi::LMRegisterAPI(&host);
    const Geometry g = Geometry::SmallPage512(16);
    host.SetImage(std::vector<std::uint8_t>(g.BlockBytes() * 4, 0x11), g.PageBytes(), g.pages_per_blk);
    // The 4 image blocks match the image of four blocks set above and the window of four blocks
    // taken below.
    BadBlockMgr::BB_SCHEME_PARAMS p{16, 4, g.pages_per_blk, 2, 512, 16, &host, 8, 0, 0, 0, 0, 0};
    auto* s = static_cast<OwnPages*>(OwnPages::Construct(&p));
    ImagePageInfo w = host.MakeWindow(0, 4);
    unsigned char* dest = nullptr;
    // EXPECT_EQ takes its arguments by reference, so dest is compared after the call has stored
    // the address in it.
    EXPECT_EQ(s->PageDataGetRead(1, 2, dest, w), dest);
    EXPECT_EQ(dest, w.beg_data_p + (1 * g.pages_per_blk + 2) * g.PageBytes());
    s->DeleteObj();
    LM_Phapi::ResetForTest();
}

}  // namespace
