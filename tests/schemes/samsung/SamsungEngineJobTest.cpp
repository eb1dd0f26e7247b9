// "Samsung GBBM2", "Samsung GBBM2 XSR" and "XSR with ADI solution" through
// the real engine on
// four simulated sockets of a 512 + 16-byte test part, on the CPU and
// state-machine paths: program, verify and read an image with bad blocks in
// the boot, locked, unlocked and reserved areas. Every device holds the data
// blocks where the replacement rule puts them and the PCB pages as the
// format defines them, built here (SamsungTestUtil.h), not by the scheme.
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

class SamsungEngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    // The devices with their factory bad blocks, on the parameter's path.
    // Small-page parts carry the factory mark in spare byte 5, where the
    // format's spare layouts leave 0xFF.
    void Sockets(const std::array<std::vector<std::uint32_t>, 4>& bad)
    {
        sim::DeviceShape shape = sim::SmallPage512Shape(kBlocks);
        shape.pagesPerBlock = kPages;
        TestDevices(shape);
        for (int lane = 0; lane < 4; ++lane) {
            Bad(lane, bad[static_cast<std::size_t>(lane)]);
            for (std::uint32_t b : bad[static_cast<std::size_t>(lane)]) Dev(lane).MarkFactoryBad(b, 0, 512 + 5, 0x00);
        }
        host.SetSetting("BB: mark position", 5);
        UsePath(GetParam().path);
    }

    // An image covering the device (its mark bytes 0xFF) and the job.
    void Start(unsigned long scheme)
    {
        m_markColumn = 512 + 5;
        MakeImage(kBlocks, 28);
        StartJob(scheme);
    }

    void Holds(int lane, std::uint32_t block, std::uint32_t page, const Bytes& want)
    {
        EXPECT_TRUE(PageHolds(lane, Row(block, page), want.data()))
            << GetParam().name << " lane " << lane << " block " << block << " page " << page;
    }

    Bytes Image(std::uint32_t block, std::uint32_t page) const
    {
        return Bytes(ImagePage(block, page), ImagePage(block, page) + Geo().PageBytes());
    }
};

using Gbbm2EngineJob = SamsungEngineJob;

TEST_P(Gbbm2EngineJob, DevicesHoldTheDataAndThePcbPages)
{
    Sockets({kLanes[0].bad, kLanes[1].bad, kLanes[2].bad, kLanes[3].bad});
    host.SetSetting("Unlocked area: Start block", kUnlocked);
    host.SetSetting("RBA area: Start block", kRbaStart);
    host.SetSetting("RBA area: Number of blocks", kRbaCount);
    host.SetSetting("UBA area: Start block", 0);
    host.SetSetting("OS: Start block", 0);
    host.SetSetting("OS: Number of blocks", 1);
    Start(kGbbm2);
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kData + 3);
    EXPECT_TRUE(host.FailReports().empty());

    const Bytes blank = samsungtest::Blank(Geo());
    const std::uint32_t ulockAddr = kRbaStart * kPages, lockAddr = kTop * kPages;
    for (int lane = 0; lane < 4; ++lane) {
        const LaneLayout& l = kLanes[lane];
        const auto holds = [&](std::uint32_t block, std::uint32_t page, const Bytes& want) {
            Holds(lane, block, page, want);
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
        for (std::uint32_t p = 2; p < 4; ++p) holds(l.lpcb, p, Image(kData + 2, p));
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

// GBBM2 XSR: the GBBM2 areas and slots, its partition page in the LPCB's
// pages 2 and 3, the locked map's header marked 00.
TEST_P(Gbbm2EngineJob, XsrFormDevicesHoldTheDataThePcbAndThePartitionPages)
{
    Sockets({kLanes[0].bad, kLanes[1].bad, kLanes[2].bad, kLanes[3].bad});
    host.SetSetting("Unlocked area: Start block", kUnlocked);
    host.SetSetting("RBA area: Start block", kRbaStart);
    host.SetSetting("RBA area: Number of blocks", kRbaCount);
    host.SetSetting("UBA area: Start block", 0);
    host.SetSetting("Partition Table Format start size", 0);
    const std::vector<samsungtest::Partition> parts = {{1, 2, 0, 16}, {3, 4, 16, 32}};
    for (const auto& [name, value] : samsungtest::PartitionSettings(parts)) host.SetSetting(name, value);
    Start(0x106);
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kData + 3);
    EXPECT_TRUE(host.FailReports().empty());

    const schemetest::Geometry g = Geo();
    const Bytes blank = samsungtest::Blank(g);
    const std::uint32_t ulockAddr = kRbaStart * kPages, lockAddr = kTop * kPages;
    const Bytes parti = samsungtest::PartiPage(g, parts, 2);
    for (int lane = 0; lane < 4; ++lane) {
        const LaneLayout& l = kLanes[lane];
        for (std::uint32_t k = 0; k < kData; ++k) ExpectImageBlockAt(lane, k, DataBlockAt(l, k));
        Bytes unlocked = samsungtest::MapPage(g, l.unlockedMap, kRbaStart, false);
        samsungtest::PutSmallSpare(unlocked, 512, true, ulockAddr + 2);
        Bytes locked = samsungtest::MapPage(g, l.lockedMap, kRbaStart, true);
        samsungtest::PutSmallSpare(locked, 512, false);
        const Bytes ulock = Header("ULOCKPCH", l.upcb2, ulockAddr);
        const Bytes lock = Header("LOCKPCHD", l.lpcb, lockAddr);
        for (std::uint32_t p = 0; p < kPages; ++p) {
            Holds(lane, l.upcb1, p, p < 2 ? ulock : p < 4 ? blank : unlocked);
            Holds(lane, l.upcb2, p, blank);
            Holds(lane, l.lpcb, p, p < 2 ? lock : p < 4 ? parti : locked);
        }
    }
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

// XSR with ADI: boot area 0-7 holding four logical blocks (skipping its
// bad blocks), locked area from 8, unlocked from 16, the reserved area
// 48-63 with six slots: four counted up from 48, two down from 63. With
// U = 64 - 16 = 48, logical 48 to 53 are the slots.
struct XsrLane {
    std::vector<std::uint32_t> bad;
    std::uint32_t slot[6];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;   // logical -> physical
    std::vector<MapEntry> unlockedMap, lockedMap;
};

const XsrLane kXsrLanes[4] = {
    // Locked bad blocks go below slot 5, unlocked ones above slot 3; bad
    // reserved blocks are stepped over.
    {{10, 20, 50, 62}, {48, 49, 51, 52, 63, 61}, {{10, 60}, {20, 53}}, {{20, 53}}, {{10, 60}}},
    // A bad boot block: boot logical 2 and 3 move up inside the boot area.
    {{2}, {48, 49, 50, 51, 63, 62}, {{2, 3}, {3, 4}}, {}, {}},
    {{}, {48, 49, 50, 51, 63, 62}, {}, {}, {}},
    {{30}, {48, 49, 50, 51, 63, 62}, {{30, 52}}, {{30, 52}}, {}},
};

constexpr unsigned long kXsr = 0xAC;
constexpr std::uint32_t kBootBlocks = 4, kUser = 48;

using XsrEngineJob = SamsungEngineJob;

TEST_P(XsrEngineJob, DevicesHoldTheBootDataSlotsAndPartitionPage)
{
    Sockets({kXsrLanes[0].bad, kXsrLanes[1].bad, kXsrLanes[2].bad, kXsrLanes[3].bad});
    host.SetSetting("Unlocked area: Start block", kUnlocked);
    host.SetSetting("RBA area: Start block", kRbaStart);
    host.SetSetting("RBA area: Number of blocks", kRbaCount);
    host.SetSetting("BootCode SizeBlock", kBootBlocks);
    host.SetSetting("Partition Table Format start size", 0);
    Start(kXsr);
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kUser + 6);
    EXPECT_TRUE(host.FailReports().empty());

    const Bytes blank = samsungtest::Blank(Geo());
    Bytes parti = blank;
    std::memcpy(parti.data(), "XSRPARTI", 8);
    tabletest::SetLe32(parti, 8, 0x00010000);
    tabletest::SetLe32(parti, 12, 0);
    for (int lane = 0; lane < 4; ++lane) {
        const XsrLane& l = kXsrLanes[lane];
        const auto at = [&](std::uint32_t logical) {
            for (auto [k, phys] : l.moved)
                if (k == logical) return phys;
            return logical;
        };
        // The boot blocks past "BootCode SizeBlock" are left out; the rest
        // of the user area holds its image blocks.
        for (std::uint32_t k = 0; k < kUser; ++k)
            if (k < kBootBlocks || k >= 8) ExpectImageBlockAt(lane, k, at(k));
        for (std::uint32_t b = 5; b < 8; ++b) {
            if (std::find(l.bad.begin(), l.bad.end(), b) != l.bad.end()) continue;
            EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " boot block " << b;
        }
        // Slot 2: ULOCKPCH naming slot 3, then the unlocked map; slot 4:
        // LOCKPCHD naming slot 5, the partition page, the locked map.
        const Bytes ulock = Header("ULOCKPCH", l.slot[3], kRbaStart * kPages);
        Holds(lane, l.slot[2], 0, ulock);
        Holds(lane, l.slot[2], 1, ulock);
        Holds(lane, l.slot[2], 2, blank);
        Holds(lane, l.slot[2], 4, Map(l.unlockedMap, true, kRbaStart * kPages + 2));
        Holds(lane, l.slot[4], 1, Header("LOCKPCHD", l.slot[5], kTop * kPages));
        Holds(lane, l.slot[4], 2, parti);
        Holds(lane, l.slot[4], 7, Map(l.lockedMap, false));
        for (unsigned r : {0u, 1u, 3u, 5u}) Holds(lane, l.slot[r], 0, blank);
    }

    // Read-back through the highest socket (lane 0): the user area's data
    // and the slots at their logical places in the window.
    ImagePageInfo w = Window(0, kUser + 6);
    std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0);
    EXPECT_EQ(engine->Read(w), 0);
    const std::size_t pageBytes = Geo().PageBytes();
    const auto windowPage = [&](std::uint32_t block, std::uint32_t page) {
        const auto from = host.WindowBytes().begin() + static_cast<std::ptrdiff_t>((block * kPages + page) * pageBytes);
        return Bytes(from, from + static_cast<std::ptrdiff_t>(pageBytes));
    };
    for (std::uint32_t k : {0u, 9u, 20u, 47u}) EXPECT_EQ(windowPage(k, 3), Image(k, 3)) << "logical " << k;
    EXPECT_EQ(windowPage(kUser + 2, 0), Header("ULOCKPCH", kXsrLanes[0].slot[3], kRbaStart * kPages));
    EXPECT_EQ(windowPage(kUser + 4, 2), parti);
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, Gbbm2EngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);
INSTANTIATE_TEST_SUITE_P(Paths, XsrEngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
