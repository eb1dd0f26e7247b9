// "Monahans BBM" through the real engine on four simulated sockets: on this
// part the job ends at Initialize; on devices of 2048 + 64-byte pages it
// programs, verifies and reads back the relocation layout.
#include <gtest/gtest.h>

#include "Monahans2kJob.h"

namespace {

using namespace montest;

class MonahansEngineJob : public Monahans2kJob {
protected:
    static constexpr std::uint32_t kBlocks = 32;
    static constexpr std::uint32_t kPages = 16;
    static constexpr std::uint32_t kImageBlocks = 8;
    static constexpr std::uint32_t kN = 4;

    void Settings()
    {
        host.SetSetting("Bad block handling type", kMonahans);
        host.SetSetting(kReserved, kN);
        host.SetSetting("Spare area", 1);
    }

    // Devices of 2048 + 64-byte pages on every socket with these factory
    // bad blocks.
    void Devices2k(const std::array<std::vector<std::uint32_t>, 4>& bad)
    {
        Monahans2kJob::Devices2k(bad, kBlocks, kPages, kBlocks, kImageBlocks, 7);
    }
};

TEST_F(MonahansEngineJob, ThisPartEndsTheJobAtInitialize)
{
    Settings();
    CreateDefault();
    const auto e = ExpectError([&] { engine->Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Only Large page devices supportted by this BBM now");
}

TEST_F(MonahansEngineJob, ProgramsVerifiesAndReadsTheRelocationLayout)
{
    const std::array<std::vector<std::uint32_t>, 4> bad{{{}, {3}, {30}, {2, 5}}};
    Devices2k(bad);
    board.Fpga().SetVersion(0xF111, 6);   // the state machine
    Settings();
    CreateCustom();
    engine->Initialize();
    engine->PowerUp();
    EXPECT_TRUE(host.FailReports().empty());
    ImagePageInfo w = host.MakeWindow(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    w = host.MakeWindow(0, kImageBlocks);
    EXPECT_EQ(engine->Verify(w), 0);

    const Geometry g{kBlocks, kPages, 2048, 64, 8, 4};
    const Pool pool{kN, kBlocks};
    for (int lane = 0; lane < 4; ++lane) {
        const Bytes want = TablePage(g, ImagePage(0, kPages - 1), bad[lane], pool, {kMonahans, true});
        EXPECT_EQ(tabletest::FirstDiff(DevicePage(lane, 0, kPages - 1), want), -1) << "lane " << lane;
        for (std::uint32_t k = 1; k < kImageBlocks; ++k) {
            const auto at = static_cast<std::uint32_t>(Mapped(bad[lane], pool, k));
            EXPECT_EQ(DevicePage(lane, at, 3), ImagePage(k, 3)) << "lane " << lane << " logical " << k;
        }
    }
    EXPECT_EQ(DevicePage(1, 31, 0), ImagePage(3, 0)) << "the lowest bad block on the top block";
    EXPECT_EQ(DevicePage(3, 30, 0), ImagePage(5, 0));

    // Read-back lands in the image window: the table page as the device holds it.
    w = host.MakeWindow(0, kImageBlocks);
    std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0);
    EXPECT_EQ(engine->Read(w), 0);
    const auto& rb = host.WindowBytes();
    const Bytes readTable(rb.begin() + static_cast<std::ptrdiff_t>((kPages - 1) * kPageBytes),
                          rb.begin() + static_cast<std::ptrdiff_t>(kPages * kPageBytes));
    EXPECT_EQ(readTable[0], 0x4E);
    EXPECT_EQ(readTable[1], 0x52);
    bool fromADevice = false;
    for (int lane = 0; lane < 4; ++lane) fromADevice |= readTable == DevicePage(lane, 0, kPages - 1);
    EXPECT_TRUE(fromADevice);
}

}  // namespace
