// "Qualcomm MSM6100 style": its registry row, the skip layout it shares
// with "Skip Bad Blocks", its destructor line and the translation slot the
// partition classes built on it replace.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BBMgr_Qualcomm.h"
#include "BBSchemeRegistry.h"
#include "LM_Phapi.h"
#include "OseSim.h"
#include "SchemeHarness.h"
#include "TestSupport.h"

namespace {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

// The scheme under test and, below it, the one it is measured against; both are the IDs the
// registry finds them by.
constexpr unsigned long kQualcomm = 0x6;
constexpr unsigned long kSkip = 0x1;

// A std::string must not be built from a null pointer, so an empty slot becomes a text that fails
// the comparison readably.
std::string Text(void* slot) { return slot ? static_cast<const char*>(slot) : "<null>"; }

TEST(Qualcomm, RegistryRow)
{
    const BBSchemeRegistry& r = BBSchemeRegistry::Global();
    // Searched by catalogue position and not by index, because the index shifts with the number of
    // schemes registered before it. It stays -1 when position 16 is absent, and the assertion then
    // stops the test before At is called with it.
    int at = -1;
    for (int i = 0; i < r.Count(); ++i)
        if (r.PositionAt(i) == 16) at = i;
    ASSERT_GE(at, 0) << "nothing registered at catalogue position 16";
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    ASSERT_TRUE(r.At(at)(BadBlockMgr::BBQ_SCHEME_NAME, &name));
    ASSERT_TRUE(r.At(at)(BadBlockMgr::BBQ_UNIQUE_ID, &id));
    ASSERT_TRUE(r.At(at)(BadBlockMgr::BBQ_FILE_NAME, &file));
    EXPECT_EQ(Text(name), "Qualcomm MSM6100 style");
    // The ID is carried in the pointer slot itself, so it is cast back to a number and must not be
    // dereferenced.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(id), kQualcomm);
    EXPECT_EQ(Text(file), "..\\BBMgr_Qualcomm");
    EXPECT_EQ(r.Find(kQualcomm), r.At(at));
}

// The schemes landed before this one are all still registered, each once,
// and this one sits between position 15 and 17.
TEST(Qualcomm, JoinsTheLandedSchemes)
{
    // 31 IDs without 0x6, the scheme under test. Together they make the 32 entries that Count must
    // at least reach; more may be registered without breaking the test.
    const unsigned long landed[] = {0x0,  0x1,  0x35, 0x48, 0x27, 0x3C, 0x15, 0x36, 0x58, 0x5E, 0x62,
                                    0x6B, 0x17, 0x8A, 0xB0, 0xBA, 0x8C, 0x96, 0x8B, 0xA6, 0x92, 0xB5,
                                    0xC0, 0xD1, 0xE3, 0xF2, 0xF7, 0xFB, 0xFE, 0x10B, 0x116};
    ASSERT_EQ(std::size(landed), 31u);
    const BBSchemeRegistry& r = BBSchemeRegistry::Global();
    EXPECT_EQ(r.Refused(), 0);
    for (unsigned long id : landed) EXPECT_NE(r.Find(id), nullptr) << std::hex << "ID 0x" << id;
    EXPECT_NE(r.Find(kQualcomm), nullptr);
    EXPECT_GE(r.Count(), 32);
}

TEST(Qualcomm, DestructorLines)
{
    SchemeHarness h(schemetest::MakeCase("dtor", kQualcomm, Geometry::ThisPart(16, 2), 2));
    h.Construct();
    EXPECT_EQ(h.Host().JobLog().back(), "Bad blocking scheme = Qualcomm MSM6100 style");
    EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(h.Scheme()), nullptr);
    h.Initialize();
    // Drops the trace of construction and Initialize, since the whole console is compared below.
    ose_sim::ConsoleClear();
    // Ends the scheme, which prints the three lines: C++ runs the destructors from the most
    // derived class down to the base.
    schemetest::ExpectClean(h);
    EXPECT_EQ(ose_sim::ConsoleLines(),
              (std::vector<std::string>{"BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor", "BadBlockMgr: dtor"}));
}

// Whole jobs of both schemes on the same devices: the same blocks offered,
// the same translation on every lane, the same bytes on every device, the
// same sockets failed and the same report.
TEST(Qualcomm, BehavesAsSkipThroughTheHarness)
{
    const Geometry geos[] = {Geometry::ThisPart(24, 4), Geometry::LargePage2k(40, 6), Geometry::SmallPage512(48, 8),
                             Geometry::Bus16(32, 6)};
    for (const Geometry& g : geos)
        for (unsigned seed = 1; seed <= 4; ++seed) {
            // The seed depends on the round and the page size alone, so a failing case comes back
            // the same on the next run.
            std::mt19937 rng(seed * 31 + g.page_words);
            SchemeCase c = schemetest::MakeCase("seed" + std::to_string(seed) + "_page" + std::to_string(g.page_words),
                                                kSkip, g, g.dev_blocks / 2);
            // The last argument runs from 0 to blk_bad_max + 1, so a lane may be asked for one
            // block more than the maximum: with a maximum of 4, 0 to 5. Round 4 passes 0 instead
            // of 1 as the lower bound, which brings block 0 into play.
            for (auto& lane : c.bad) lane = schemetest::RandomBlocks(rng, seed == 4 ? 0 : 1, g.dev_blocks, rng() % (g.blk_bad_max + 2));
            c.windowBlocks = rng() % 4;

            // Holds copies of everything compared, because the harness it comes from is gone when
            // run returns.
            struct Outcome {
                std::uint32_t prog = 0, read = 0;
                std::vector<std::array<unsigned long, 4>> map;
                std::array<schemetest::LaneDevice, 4> dev;
                std::vector<std::string> log;
                unsigned lanes = 0;
                std::vector<std::uint8_t> readBack;
            };
            // Runs the whole job under one scheme ID. The case is copied and only its ID changed,
            // so both schemes meet the same bad blocks, drawn once above.
            auto run = [&](unsigned long id) {
                SchemeCase k = c;
                k.schemeId = id;
                SchemeHarness h(k);
                h.Run();
                Outcome o;
                o.prog = h.Scheme()->NumBlocksProgGet();
                o.read = h.Scheme()->NumBlocksReadGet();
                // When every lane has dropped out of the job there is nothing to translate for,
                // and the map stays empty for both schemes.
                if (h.Host().LanesInJob())
                    for (std::uint32_t b = 0; b < o.prog; ++b) o.map.push_back(h.Translate(b));
                for (int lane = 0; lane < 4; ++lane) o.dev[lane] = h.Device(lane);
                o.log.assign(h.Host().JobLog().begin() + 1, h.Host().JobLog().end());   // after the scheme's name
                o.lanes = h.Host().LanesInJob();
                o.readBack = h.ReadBack();
                // Comes after all results are copied, as it ends the scheme that h.Scheme() and
                // h.Translate() rely on.
                schemetest::ExpectClean(h);
                return o;
            };
            const Outcome skip = run(kSkip);
            const Outcome qc = run(kQualcomm);
            SCOPED_TRACE(c.name);
            EXPECT_EQ(qc.prog, skip.prog);
            EXPECT_EQ(qc.read, skip.read);
            EXPECT_EQ(qc.map, skip.map);
            EXPECT_EQ(qc.lanes, skip.lanes);
            EXPECT_EQ(qc.log, skip.log);
            EXPECT_EQ(qc.readBack, skip.readBack);
            for (int lane = 0; lane < 4; ++lane) {
                // Equal sizes, with every key of one map found in the other, mean equal sets of
                // blocks. A key that is missing makes at() throw.
                ASSERT_EQ(qc.dev[lane].blocks.size(), skip.dev[lane].blocks.size()) << "lane " << lane;
                for (const auto& [pb, blk] : skip.dev[lane].blocks) {
                    const auto& other = qc.dev[lane].blocks.at(pb);
                    EXPECT_EQ(other.logical, blk.logical) << "lane " << lane << " block " << pb;
                    EXPECT_EQ(other.pages, blk.pages) << "lane " << lane << " block " << pb;
                }
            }
        }
}

// A class built on it replaces the three-argument translation; the
// two-argument one the engine calls reaches it with start block 0.
class StartRecorder : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    // Records the start block, lets the base translate and adds 1000 to each lane, so that a
    // result which came through this override can be told by its value. The override would hide
    // the two-argument overload; the using-declaration after it keeps that one callable.
    void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start) override
    {
        starts.push_back(start);
        BBMgr_Qualcomm::BlockNumTranslate(logical, physical, start);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] += 1000;
    }
    using BBMgr_Qualcomm::BlockNumTranslate;
    std::vector<unsigned long> starts;
};

class QualcommClass : public testsupport::FrameTest {};

TEST_F(QualcommClass, TwoArgumentTranslationCallsTheReplaceableSlot)
{
    // Placed in the module's aligned buffer pool, so it is released with DeleteObj and not with
    // delete; the count of 0 at the end shows that the block went back.
    auto* s = new (BadBlockMgr::ALIGNED_BUF_POOL) StartRecorder(64, 8, 64, 4, 4096, 224, &host, 8, 0, 0, 0, 0, 0, 0);
    s->Initialize();
    s->NewImageDataNotify();   // nothing to see, nothing to break
    s->NewDevicesNotify();
    s->ReportBadBlock(0x1, 2);
    unsigned long phys[4] = {};
    s->BlockNumTranslate(2, phys);
    EXPECT_EQ(s->starts, std::vector<unsigned long>{0});
    // Lane 0 skips its bad block 2 and gets 3, lane 1 keeps 2; the override then adds 1000 to
    // both.
    EXPECT_EQ(phys[0], 1003u) << "lane 0 steps over its bad block 2";
    EXPECT_EQ(phys[1], 1002u);
    EXPECT_EQ(s->NumBlocksProgGet(), 8u);
    EXPECT_EQ(s->NumBlocksReadGet(), 8u);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
    s->DeleteObj();
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

}  // namespace
