// One-time-programmable pages, on a test part whose definition lists two
// of them as host sectors 16 and 17 (this module's own part has none).
#include <algorithm>
#include <cstring>

#include "OpsFixture.h"

namespace enginetest {
namespace {

constexpr std::uint32_t kBlocks = 16;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 12;   // 16 blocks, at most 4 bad
constexpr std::uint32_t kOtpSector = kBlocks;
constexpr std::uint8_t kEntry[2] = {0x29, 0x17};

class OtpTest : public OpsTest {
protected:
    void SetUp() override
    {
        OpsTest::SetUp();
        Devices(kBlocks, kPages, 4);
        // Devices has to run first, since the OTP area is set on the devices it puts on the
        // sockets.
        for (int lane = 0; lane < 4; ++lane) Dev(lane).otp = sim::NandOtp{{kEntry[0], kEntry[1]}, {}, 2};
        // Sectors 0-15 are the blocks; 16 and 17 one page each.
        const std::uint32_t blockBytes = kPages * kPageBytes;
        parms.dwNumSectors = kBlocks + 1;
        sectors.dwLastSectorStart = kBlocks * blockBytes;
        sectors.dwLastSectorEnd = kBlocks * blockBytes + kPageBytes - 1;
        // Sector 16 maps to OTP page 0 and sector 17 to page 1. m_otp points at this array, which
        // is why it is a member and not a local.
        m_entries[0] = {kOtpSector, 0, 0, 0};
        m_entries[1] = {kOtpSector + 1, 0, 1, 0};
        m_otp = NAND_OTP_Info{2, 2, {kEntry[0], kEntry[1]}, OTP_FLAG_READ_CONFIRM | OTP_FLAG_PROG_CONFIRM,
                              0x30, 0x10, m_entries};

        // The image: the data blocks, then the two OTP pages.
        MakeImage(kImageBlocks);
        // Pads the 12 image blocks to 16 with erased bytes, so that the OTP data starts at 16 * 8
        // * 4320 = 552960, where sector 16 begins.
        m_image.resize(static_cast<std::size_t>(kBlocks) * blockBytes, 0xFF);
        // The pattern differs between the two pages: page 0 starts with 3, page 1 with (4320 * 7 +
        // 3) mod 256 = 35, so swapped pages would fail the comparison.
        for (std::uint32_t i = 0; i < 2 * kPageBytes; ++i) m_image.push_back(static_cast<std::uint8_t>(i * 7 + 3));
        // MakeImage gave the host a copy without the padding and the OTP pages, so the longer
        // image is handed over again.
        host.SetImage(m_image, kPageBytes, kPages);
    }
    void StartOtpJob(Path path = Path::Cpu)
    {
        UsePath(path);
        host.SetSetting("Bad block handling type", 1);
        // The OTP description enters the engine here; the host interface must follow before
        // PowerUp.
        engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, &m_otp, 0, 0, 0, 0, 0,
                                    false);
        engine->ProgApiPtrSet(&host);
        PowerUp();
    }
    const std::uint8_t* OtpData(int entry) const
    {
        return m_image.data() + static_cast<std::size_t>(kBlocks) * kPages * kPageBytes + entry * kPageBytes;
    }
    bool OtpHolds(int lane, std::uint32_t page, const std::uint8_t* bytes)
    {
        for (std::uint32_t c = 0; c < kPageBytes; ++c)
            if ((Dev(lane).OtpWord(page, c) & 0xFF) != bytes[c]) return false;
        return true;
    }
    bool OtpErased(int lane, std::uint32_t page)
    {
        for (std::uint32_t c = 0; c < kPageBytes; ++c)
            if ((Dev(lane).OtpWord(page, c) & 0xFF) != 0xFF) return false;
        return true;
    }
    // ProgramOTP over both OTP sectors with `lane` reached through
    // `through`; the lane's own device is attached again afterwards.
    int ProgramOtpThrough(int lane, sim::NandLane& through)
    {
        board.Fpga().AttachLane(lane, &through);
        ImagePageInfo w = Window(kOtpSector, 2);
        const int r = engine->ProgramOTP(w);
        // The wrapper belongs to the caller and may be gone before the fixture is, so it must not
        // stay attached.
        board.Fpga().AttachLane(lane, &Dev(lane));
        return r;
    }
    // Writes one byte into a lane's OTP page behind the engine's back.
    void OtpPoke(int lane, std::uint32_t page, std::uint32_t column, std::uint8_t value)
    {
        sim::NandDevice& d = Dev(lane);
        d.WriteCycle(true, false, kEntry[0]);
        d.WriteCycle(true, false, kEntry[1]);
        // Loads a single byte for a page program. The address cycles are column low, column high,
        // then the page: column 10 of page 1 goes out as 0x0A, 0x00, 0x01, 0x00, 0x00. Programming
        // can only clear bits, so a poke of 0x00 changes any byte that is not already zero.
        d.WriteCycle(true, false, 0x80);
        for (std::uint8_t a : {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(column >> 8),
                               static_cast<std::uint8_t>(page), std::uint8_t{0}, std::uint8_t{0}})
            d.WriteCycle(false, true, a);
        d.WriteCycle(false, false, value);
        d.WriteCycle(true, false, 0x10);
        // Simulated time has to pass for the program to finish before the reset command is sent.
        board.Bus().AdvanceNs(1000000);
        d.WriteCycle(true, false, 0xFF);
        board.Bus().AdvanceNs(1000000);
    }

    NAND_OTP_Entry m_entries[2]{};
    NAND_OTP_Info m_otp{};
};

TEST_F(OtpTest, ProgramVerifyAndReadInsideTheWindow)
{
    StartOtpJob();
    ImagePageInfo w = Window(0, kBlocks + 2);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(OtpHolds(lane, 0, OtpData(0))) << "lane " << lane;
        EXPECT_TRUE(OtpHolds(lane, 1, OtpData(1))) << "lane " << lane;
        // The ordinary blocks must hold the image alone, so OTP data landing in the main array
        // would show up here.
        ExpectLayout(lane, kImageBlocks);
    }
    w = Window(0, kBlocks + 2);
    EXPECT_EQ(engine->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());

    w = Window(0, kBlocks + 2);
    // Zeroed so that the comparison below can pass only on bytes the read delivered.
    std::memset(host.WindowBytes().data(), 0, host.WindowBytes().size());
    // Drops the calls made by Program and Verify; the counts below cover the read alone.
    host.ClearCalls();
    EXPECT_EQ(engine->Read(w), 0);
    const std::size_t otpAt = static_cast<std::size_t>(kBlocks) * kPages * kPageBytes;
    EXPECT_TRUE(std::equal(OtpData(0), OtpData(0) + 2 * kPageBytes, host.WindowBytes().begin() + otpAt));
    const auto& calls = host.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TimingValueSet(50000)"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TimingValue2Set(5)"), 2);
}

TEST_F(OtpTest, SectorsOutsideTheWindowAreLeftAlone)
{
    StartOtpJob(Path::StateMachine);
    ImagePageInfo w = Window(0, kBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) EXPECT_TRUE(OtpErased(lane, 0) && OtpErased(lane, 1));
    // The OTP pages are still erased while the image holds data for them, so comparing them would
    // produce a report.
    w = Window(0, kBlocks);
    EXPECT_EQ(engine->Verify(w), 0) << "nothing to compare outside the window";
    EXPECT_TRUE(host.FailReports().empty());

    // The next window holds them; an unselected one is still left alone.
    host.SelectBlock(1, kOtpSector + 1, false);
    w = Window(kOtpSector, 2);
    EXPECT_EQ(engine->Program(w), 0);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(OtpHolds(lane, 0, OtpData(0)));
        EXPECT_TRUE(OtpErased(lane, 1));
    }
}

TEST_F(OtpTest, VerifyReportsTheLaneAndWordThatDiffer)
{
    StartOtpJob();
    ImagePageInfo w = Window(kOtpSector, 2);
    ASSERT_EQ(engine->Program(w), 0);
    // The image byte here is (4325 * 7 + 3) mod 256 = 0x46, so clearing it to 0x00 makes a real
    // difference.
    OtpPoke(1, 1, 5, 0x00);
    w = Window(kOtpSector, 2);
    // One failing lane does not fail the call: lane 1 is reported with mask 0x2 and leaves the
    // job, and 0xF without 0x2 is 0xD.
    EXPECT_EQ(engine->Verify(w), 0);
    ExpectOneReport(5, 0x2, 1 + 5);   // block 0, page 1, column 0, word 5
    EXPECT_EQ(host.LanesInJob(), 0xDu);
}

TEST_F(OtpTest, BlankCheckOfSelectedOrForcedPages)
{
    StartOtpJob();
    // Nothing has been programmed in this test, so this byte on lane 2 is the only one that is not
    // blank.
    OtpPoke(2, 1, 10, 0x5A);
    host.SelectBlock(1, kOtpSector, false);
    host.SelectBlock(1, kOtpSector + 1, false);
    EXPECT_EQ(engine->BlankCheck(), 0) << "the host selected neither OTP page";
    EXPECT_TRUE(host.FailReports().empty());

    host.SetSetting("Force OTP Blank Check", 1);
    // The setting was changed after the job started, so Initialize runs again before the next
    // check.
    engine->Initialize();
    EXPECT_EQ(engine->BlankCheck(), 0);
    ExpectOneReport(1, 0x4, 1 + 10);
}

TEST_F(OtpTest, ProgramWaitsForTheWriteAndReadsItsStatus)
{
    StartOtpJob();
    RecordingLane rec(&Dev(0));
    EXPECT_EQ(ProgramOtpThrough(0, rec), 0);
    EXPECT_FALSE(Dev(0).Busy()) << "the last write is over before the call returns";
    // After each program confirm the status is read before anything else
    // is sent to the device.
    int confirms = 0;
    for (std::size_t i = 0; i < rec.cycles.size(); ++i) {
        // The cle test matters because a data byte may also be 0x10.
        if (!(rec.cycles[i].cle && rec.cycles[i].value == 0x10)) continue;
        ++confirms;
        // Skips ahead to the next command cycle; the assertion after the loop catches a confirm
        // with no command behind it.
        std::size_t j = i + 1;
        while (j < rec.cycles.size() && !rec.cycles[j].cle) ++j;
        ASSERT_LT(j, rec.cycles.size());
        EXPECT_EQ(rec.cycles[j].value, 0x70);
    }
    // One confirm per OTP page; this also keeps the loop above from passing on an empty recording.
    EXPECT_EQ(confirms, 2);
    for (int lane = 0; lane < 4; ++lane) EXPECT_TRUE(OtpHolds(lane, 1, OtpData(1)));
}

// Forwards every cycle to its device; the status read after a program
// confirm answers "failed" (the device's OTP pages themselves never fail).
class FailingProgramLane : public sim::NandLane {
public:
    // The inner lane is not owned and must outlive this wrapper.
    explicit FailingProgramLane(sim::NandLane* inner) : m_inner(inner) {}
    void WriteCycle(bool cle, bool ale, std::uint16_t value) override
    {
        // The failure starts at the program confirm and survives the status command 0x70, so the
        // status read sees it. Any other command ends it, which leaves later reads unaltered.
        // Address and data cycles do not touch the flag.
        if (cle && value == 0x10) m_failing = true;
        else if (cle && value != 0x70) m_failing = false;
        m_inner->WriteCycle(cle, ale, value);
    }
    std::uint16_t ReadCycle() override
    {
        const std::uint16_t v = m_inner->ReadCycle();
        // Bit 0 of the NAND status byte means failed, so a passing 0xE0 would read as 0xE1.
        return m_failing ? static_cast<std::uint16_t>(v | 0x01) : v;
    }

private:
    sim::NandLane* m_inner;
    bool m_failing = false;
};

TEST_F(OtpTest, FailedProgramStatusFailsItsSocket)
{
    StartOtpJob();
    FailingProgramLane failing(&Dev(2));
    // Still 0, because three sockets remain; only lane 2 (mask 0x4) leaves, so the job keeps 0xB.
    EXPECT_EQ(ProgramOtpThrough(2, failing), 0);
    ExpectOneReport(3, 0x4, 0);   // entry 0: block 0, page 0, column 0
    EXPECT_EQ(host.LanesInJob(), 0xBu);
    for (int lane : {0, 1, 3}) {
        EXPECT_TRUE(OtpHolds(lane, 0, OtpData(0))) << "lane " << lane;
        EXPECT_TRUE(OtpHolds(lane, 1, OtpData(1))) << "lane " << lane;
    }

    // With every socket failing the write, the program fails.
    FailingProgramLane others[3] = {FailingProgramLane(&Dev(0)), FailingProgramLane(&Dev(1)),
                                    FailingProgramLane(&Dev(3))};
    // Lane 2 is already out of the job, so failing lanes 0, 1 and 3 leaves no socket and the call
    // returns 6.
    board.Fpga().AttachLane(0, &others[0]);
    board.Fpga().AttachLane(1, &others[1]);
    board.Fpga().AttachLane(3, &others[2]);
    ImagePageInfo w = Window(kOtpSector, 2);
    EXPECT_EQ(engine->ProgramOTP(w), 6);
    // The wrappers are locals of this test, so the real devices go back before they are destroyed.
    for (int lane : {0, 1, 3}) board.Fpga().AttachLane(lane, &Dev(lane));
}

TEST_F(OtpTest, DataOutsideTheWindowIsNeverWritten)
{
    StartOtpJob();
    ImagePageInfo w = Window(kOtpSector, 2);
    // The window claims both sectors but holds only the first page and a bit.
    w.last_data_p = reinterpret_cast<std::uintptr_t>(w.beg_data_p) + kPageBytes + 100;
    // The window ends 4420 bytes in, but the second page needs bytes 4320 to 8639. The first page
    // is complete and gets written; the second must be refused before any of it reaches the
    // device.
    const sim::HostError e = ExpectError([&] { engine->ProgramOTP(w); });
    EXPECT_EQ(e.code, 40);
    for (int lane = 0; lane < 4; ++lane) {
        EXPECT_TRUE(OtpHolds(lane, 0, OtpData(0)));
        EXPECT_TRUE(OtpErased(lane, 1));
    }
    // ProgramOTP received the window by reference, so the short end is set again before the read
    // is tried.
    w.last_data_p = reinterpret_cast<std::uintptr_t>(w.beg_data_p) + kPageBytes + 100;
    EXPECT_EQ(ExpectError([&] { engine->ReadOTP(w); }).code, 40);
}

}  // namespace
}  // namespace enginetest
