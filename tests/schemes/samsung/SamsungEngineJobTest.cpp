// "Samsung GBBM2" through the real engine on four simulated sockets of a
// 512 + 16-byte test part, on the CPU and state-machine paths: program,
// verify and read an image with bad blocks in the locked area, the unlocked
// area and the reserved area. Every device holds the data blocks where the
// replacement rule puts them and the PCB pages as the format defines them,
// built here (SamsungTestUtil.h), not by the scheme.
#include "SamsungTestUtil.h"
#include "SchemeJobTest.h"

#include "DeviceDefs.h"

namespace enginetest {
namespace {

using samsungtest::Bytes;
using samsungtest::MapEntry;

constexpr unsigned long kGbbm2 = 0x21;
constexpr std::uint32_t kBlocks = 64;
constexpr std::uint32_t kPages = 32;
// Locked area 0-15, unlocked area 16-47, reserved area 48-63. The engine
// hands the scheme the device's blocks as its image, so D = 64 - 0 - 16 = 48
// data blocks, then the three PCB slots as logical blocks 48 to 50.
constexpr std::uint32_t kUnlocked = 16, kRbaStart = 48, kRbaCount = 16, kData = 48;
constexpr std::uint32_t kTop = kBlocks - 1;

struct LaneLayout {
    std::vector<std::uint32_t> bad;
    std::uint32_t upcb1, upcb2, lpcb;
    std::vector<MapEntry> unlockedMap, lockedMap;   // bad block -> replacement
};

// Locked-area blocks are replaced from below the top PCB block down,
// unlocked ones from above the two up slots up; a bad reserved block keeps
// itself and the up slots step over it.
const LaneLayout kLanes[4] = {
    {{5, 20}, 48, 49, kTop, {{20, 50}}, {{5, 62}}},
    {{48}, 49, 50, kTop, {}, {}},
    {{3, 30}, 48, 49, kTop, {{30, 50}}, {{3, 62}}},
    {{}, 48, 49, kTop, {}, {}},
};

schemetest::Geometry Geo() { return {kBlocks, kPages, 512, 16, 8, 4}; }

Bytes Header(const char* text, std::uint32_t block, std::uint32_t address)
{
    Bytes p = samsungtest::Blank(Geo());
    samsungtest::PutHeader(p, text, block);
    samsungtest::PutSmallSpare(p, 512, true, address);
    return p;
}

Bytes Map(const std::vector<MapEntry>& e, bool withAddress, std::uint32_t address = 0)
{
    Bytes p = samsungtest::Blank(Geo());
    samsungtest::PutMapPart(p, 0, e, kRbaStart);
    samsungtest::PutSmallSpare(p, 512, withAddress, address);
    return p;
}

std::uint32_t DataBlockAt(const LaneLayout& l, std::uint32_t logical)
{
    for (const MapEntry& e : l.unlockedMap)
        if (e.bad == logical) return e.replacement;
    for (const MapEntry& e : l.lockedMap)
        if (e.bad == logical) return e.replacement;
    return logical;
}

class Gbbm2EngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(Gbbm2EngineJob, DevicesHoldTheDataAndThePcbPages)
{
    sim::DeviceShape shape = sim::SmallPage512Shape(kBlocks);
    shape.pagesPerBlock = kPages;
    TestDevices(shape);
    // Small-page parts carry the factory mark in spare byte 5, where the
    // format's spare layouts leave 0xFF.
    for (int lane = 0; lane < 4; ++lane) {
        Bad(lane, kLanes[lane].bad);
        for (std::uint32_t b : kLanes[lane].bad) Dev(lane).MarkFactoryBad(b, 0, 512 + 5, 0x00);
    }
    host.SetSetting("BB: mark position", 5);
    UsePath(GetParam().path);
    host.SetSetting("Unlocked area: Start block", kUnlocked);
    host.SetSetting("RBA area: Start block", kRbaStart);
    host.SetSetting("RBA area: Number of blocks", kRbaCount);
    host.SetSetting("UBA area: Start block", 0);
    host.SetSetting("OS: Start block", 0);
    host.SetSetting("OS: Number of blocks", 1);
    m_markColumn = 512 + 5;
    MakeImage(kBlocks, 28);
    StartJob(kGbbm2);
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kData + 3);
    EXPECT_TRUE(host.FailReports().empty());

    const Bytes blank = samsungtest::Blank(Geo());
    const std::uint32_t ulockAddr = kRbaStart * kPages, lockAddr = kTop * kPages;
    for (int lane = 0; lane < 4; ++lane) {
        const LaneLayout& l = kLanes[lane];
        const auto holds = [&](std::uint32_t block, std::uint32_t page, const Bytes& want) {
            EXPECT_TRUE(PageHolds(lane, Row(block, page), want.data()))
                << GetParam().name << " lane " << lane << " block " << block << " page " << page;
        };
        for (std::uint32_t k = 0; k < kData; ++k) ExpectImageBlockAt(lane, k, DataBlockAt(l, k));
        // UPCB#1: the ULOCKPCH header naming UPCB#2 (its spare names the
        // reserved area's first page wherever the block lies), then the
        // unlocked area's map; UPCB#2 stays blank.
        const Bytes ulock = Header("ULOCKPCH", l.upcb2, ulockAddr);
        holds(l.upcb1, 0, ulock);
        holds(l.upcb1, 1, ulock);
        holds(l.upcb1, 2, blank);
        holds(l.upcb1, 3, blank);
        const Bytes unlocked = Map(l.unlockedMap, true, ulockAddr + 2);
        for (std::uint32_t p = 4; p < kPages; ++p) holds(l.upcb1, p, unlocked);
        for (std::uint32_t p = 0; p < kPages; ++p) holds(l.upcb2, p, blank);
        // LPCB on the top block: the LOCKPCHD header, two image pages of its
        // logical block, then the locked area's map.
        const Bytes lock = Header("LOCKPCHD", l.lpcb, lockAddr);
        holds(l.lpcb, 0, lock);
        holds(l.lpcb, 1, lock);
        for (std::uint32_t p = 2; p < 4; ++p) holds(l.lpcb, p, Bytes(ImagePage(kData + 2, p), ImagePage(kData + 2, p) + 528));
        const Bytes locked = Map(l.lockedMap, false);
        for (std::uint32_t p = 4; p < kPages; ++p) holds(l.lpcb, p, locked);
    }

    // Read-back of the data blocks, through the highest socket's map.
    ImagePageInfo w = Window(0, kData);
    std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0);
    EXPECT_EQ(engine->Read(w), 0);
    EXPECT_TRUE(std::equal(host.WindowBytes().begin(),
                           host.WindowBytes().begin() + static_cast<std::ptrdiff_t>(kData * kPages * 528),
                           m_image.begin()));
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, Gbbm2EngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
