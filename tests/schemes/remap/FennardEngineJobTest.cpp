// "Fennard RBA style" through the real engine on four simulated sockets of
// 2 KB pages, on the state machine: the replacements and block 0's header
// and table pages, the verify limits per block and in the no-error-bits
// area, and a later job that takes the bad blocks from the table it wrote.
//
// Block 0's page 0 carries 0 in spare byte 0, the factory-mark byte of a
// 2 KB page. A job of this layout therefore sets "Check BB Marker In
// DataFile" to 0 (else the engine refuses the data with 553), and a later
// job on programmed devices sets "bad block detection", so that the bad
// blocks come from the table: a factory scan takes block 0 for bad.
#include <map>

#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned long kFennard = 0xDE;
constexpr std::uint32_t kBlocks = 64, kPages = 64, kReserve = 8, kImage = 16;
constexpr std::uint32_t kMain = 2048, kPage = 2112;

std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

class FennardEngineJob : public SchemeJobTest {
protected:
    const std::array<std::vector<std::uint32_t>, 4> kBad = {{{}, {5, 9}, {3}, {60}}};

    void Sockets()
    {
        sim::DeviceShape shape = sim::LargePage2KShape(kBlocks);
        shape.maxBadBlocks = 4;
        TestDevices(shape);
        for (int lane = 0; lane < 4; ++lane) Bad(lane, kBad[static_cast<std::size_t>(lane)]);
        UsePath(Path::StateMachine);
        host.SetSetting("Qor: Manufactory ID", 0x98);
        host.SetSetting("Qor: Device ID", 0xDA);
        host.SetSetting("Qor: Number of Reserved blocks", kReserve);
        nand.dwImgBlocks = kImage;
        MakeImage(kImage);
    }

    // A new engine for a job on the devices as they are; the caller powers
    // it up.
    void NextJob()
    {
        Destroy();
        engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, 0, 0, 0, 0, 0, false);
        if (engine) engine->ProgApiPtrSet(&host);
    }

    Bytes DevicePage(int lane, std::uint32_t block, std::uint32_t page)
    {
        Bytes out(kPage);
        for (std::uint32_t i = 0; i < kPage; ++i) out[i] = static_cast<std::uint8_t>(Dev(lane).Word(Row(block, page), i));
        return out;
    }

    void FirstJob()
    {
        host.SetSetting("Check BB Marker In DataFile", 0);
        StartJob(kFennard);
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->Erase(), 0);
        ProgramAndVerify(kImage);
        EXPECT_TRUE(host.FailReports().empty());
    }
};

TEST_F(FennardEngineJob, ReplacementsAndBlockZero)
{
    Sockets();
    FirstJob();
    // Replacements by rank from the top: lane 1 5 -> 63, 9 -> 62; lane 2
    // 3 -> 63; lane 3's bad block lies in the reserve.
    ExpectImageBlockAt(1, 5, 63);
    ExpectImageBlockAt(1, 9, 62);
    ExpectImageBlockAt(2, 3, 63);
    for (int lane = 0; lane < 4; ++lane) ExpectImageBlockAt(lane, 4, 4);
    const std::vector<std::vector<std::uint32_t>> entries = {{}, {(5u << 16) | 63, (9u << 16) | 62}, {(3u << 16) | 63}, {(60u << 16) | 63}};
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes header = DevicePage(lane, 0, 0);
        EXPECT_EQ(header[kMain], 0) << "spare byte 0 of page 0, the factory-mark byte";
        EXPECT_EQ(Le32(header, 68), 0x98u + 256 * 0xDA);
        EXPECT_EQ(Le32(header, 76), kBlocks * kMain * kPages);
        EXPECT_EQ(Le32(header, 108), 130048u);
        const Bytes table = DevicePage(lane, 0, 63);
        const auto& e = entries[static_cast<std::size_t>(lane)];
        for (std::size_t j = 0; j < e.size(); ++j) EXPECT_EQ(Le32(table, 1024 + 4 * j), e[j]) << "lane " << lane;
        // Past the entries the image's bytes.
        EXPECT_EQ(std::memcmp(table.data() + 1024 + 4 * e.size(), ImagePage(0, 63) + 1024 + 4 * e.size(), 64), 0);
        EXPECT_EQ(table[2080], 0);
    }
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(FennardEngineJob, VerifyLimitsPerBlockAndInTheNoErrorArea)
{
    Sockets();
    host.SetSetting("Error bits allowed in one page", 2);
    host.SetSetting("Max Error Bits Per Block", 3);
    host.SetSetting("No Error Bits Area: Start Block", 6);
    host.SetSetting("No Error Bits Area: Num Blocks", 2);
    FirstJob();
    EXPECT_TRUE(LogHas("Only #3 error-bits allowed at maximum per block\n"));
    EXPECT_TRUE(LogHas("#2 Block(s) from #6 DO NOT allow error-bits\n"));
    // Lane 0: 2 + 1 bits in block 4, the block's whole budget; lane 1: one
    // bit in block 8, past the area; lane 2: 2 + 2 bits in block 4; lane 3:
    // one bit in block 7, inside the area.
    Dev(0).FlipOnRead(Row(4, 1), 50, 0x3);
    Dev(0).FlipOnRead(Row(4, 2), 50, 0x1);
    Dev(1).FlipOnRead(Row(8, 0), 50, 0x1);
    Dev(2).FlipOnRead(Row(4, 1), 50, 0x3);
    Dev(2).FlipOnRead(Row(4, 2), 50, 0x3);
    Dev(3).FlipOnRead(Row(7, 0), 50, 0x1);
    ImagePageInfo w = Window(0, kImage);
    EXPECT_EQ(engine->Verify(w), 0);
    std::map<unsigned, std::uint64_t> failed;
    for (const auto& r : host.FailReports()) {
        EXPECT_EQ(r.op, 5);
        failed[r.mask] = r.address;
    }
    const std::map<unsigned, std::uint64_t> want = {{0x4, (4u << 12) | 2}, {0x8, (7u << 12) | 0}};
    EXPECT_EQ(failed, want);
    EXPECT_EQ(host.LanesInJob(), 0x3u);
}

TEST_F(FennardEngineJob, DataMarkCheckRefusesBlockZeroUnlessSwitchedOff)
{
    Sockets();
    StartJob(kFennard);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    const sim::HostError e = ExpectError([&] { ProgramAll(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(LogCount("Datafile has invalid bad block mark: blk=0, page=0"), 1);
}

// Fresh devices carry no table: the erased table page is not taken for one
// that lists nothing, so the factory marks still decide.
TEST_F(FennardEngineJob, ErasedTablePageFallsBackToTheFactoryScan)
{
    Sockets();
    host.SetSetting("bad block detection", 2);
    FirstJob();
    EXPECT_EQ(LogCount("Use BBMARK_DEFAULT BB mark style As error met"), 1);
    const std::uint8_t* table = engine->m_PrimaryBadBlockInfo_p;
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t bad : kBad[static_cast<std::size_t>(lane)])
            EXPECT_TRUE(table[bad] & (1u << lane)) << "lane " << lane << " block " << bad;
}

// Strict detection refuses fresh devices: they carry no table.
TEST_F(FennardEngineJob, StrictDetectionRefusesDevicesWithoutATable)
{
    Sockets();
    host.SetSetting("bad block detection", 1);
    host.SetSetting("Bad block handling type", kFennard);
    NextJob();
    ASSERT_TRUE(engine);
    ExpectError([&] { PowerUp(); });
    EXPECT_EQ(LogCount("BB mark style As error met"), 1);
    ASSERT_FALSE(host.FailReports().empty());
    EXPECT_EQ(host.FailReports().front().op, AlgorithmTypes::DEV_OP_BBMARK_STYLE);
    EXPECT_EQ(host.LanesInJob(), 0u);
}

TEST_F(FennardEngineJob, LaterJobTakesTheBadBlocksFromTheTable)
{
    Sockets();
    FirstJob();
    engine->PowerDown();
    // A block that went bad since: the table does not know it.
    Dev(2).MarkFactoryBad(30);

    host.SetSetting("bad block detection", 1);
    NextJob();
    ASSERT_TRUE(engine);
    PowerUp();
    EXPECT_TRUE(host.FailReports().empty());
    const std::uint8_t* table = engine->m_PrimaryBadBlockInfo_p;
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
        unsigned want = 0;
        for (int lane = 0; lane < 4; ++lane)
            for (std::uint32_t bad : kBad[static_cast<std::size_t>(lane)])
                if (bad == b) want |= 1u << lane;
        EXPECT_EQ(table[b], want) << "block " << b;
    }
    // The same replacements: the data verifies where the first job put it.
    ImagePageInfo w = Window(0, kImage);
    EXPECT_EQ(engine->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());
    engine->PowerDown();

    // A factory scan instead finds the 0 in block 0's mark byte.
    host.SetSetting("bad block detection", 0);
    NextJob();
    ASSERT_TRUE(engine);
    EXPECT_EQ(ExpectError([&] { PowerUp(); }).code, 553);
    for (int socket = 1; socket <= 4; ++socket)
        EXPECT_TRUE(LogHas("Block 0 is bad on Skt" + std::to_string(socket))) << socket;
    EXPECT_EQ(host.LanesInJob(), 0u);
}

}  // namespace
}  // namespace enginetest
