// "Monahans_FX41_MIX" through the real engine on four simulated sockets: on
// this part the job ends at Initialize; on devices of 2048 + 64-byte pages
// the front area, the file-system area and its BMP pages are programmed and
// verified.
#include <gtest/gtest.h>

#include "Monahans2kJob.h"

namespace {

using namespace montest;

class MonahansFx41MixJob : public Monahans2kJob {
protected:
    // 160 blocks, M = 2, R = 4: the file-system view has 154 blocks and a
    // reserved area of 154 * 24 / 1024 = 3 (view 151-153, device 153-155);
    // 16 image blocks leave it 10 - 3 = 7 user blocks, F = 9, F + M = 11.
    static constexpr std::uint32_t kBlocks = 160;
    static constexpr std::uint32_t kPages = 8;
    static constexpr std::uint32_t kImageBlocks = 16;

    void Settings()
    {
        host.SetSetting("Bad block handling type", 0xEC);
        host.SetSetting(kReserved, 4);
        host.SetSetting("MONFX41_MIX: Monahans blocks", 2);
    }

    void Devices2k(const std::array<std::vector<std::uint32_t>, 4>& bad)
    {
        Monahans2kJob::Devices2k(bad, kBlocks, kPages, kImageBlocks, kImageBlocks, 11);
    }

    Bytes ImageMain(std::uint32_t block, std::uint32_t page) const
    {
        const Bytes p = ImagePage(block, page);
        return Bytes(p.begin(), p.begin() + 2048);
    }
};

TEST_F(MonahansFx41MixJob, ThisPartEndsTheJobAtInitialize)
{
    Settings();
    CreateDefault();
    const auto e = ExpectError([&] { engine->Initialize(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "Only 2048 page devices supportted by this BBM now");
}

TEST_F(MonahansFx41MixJob, ProgramsAndVerifiesBothAreas)
{
    // Lane 1: a bad front-area block, lane 2: a bad file-system-area block.
    const std::array<std::vector<std::uint32_t>, 4> bad{{{}, {1}, {5}, {}}};
    Devices2k(bad);
    Settings();
    CreateCustom();
    engine->Initialize();
    engine->PowerUp();
    EXPECT_TRUE(host.FailReports().empty());
    ImagePageInfo w = host.MakeWindow(0, kImageBlocks);
    EXPECT_EQ(engine->Program(w), 0);
    w = host.MakeWindow(0, kImageBlocks);
    EXPECT_EQ(engine->Verify(w), 0);

    const std::uint8_t header[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
    for (int lane = 0; lane < 4; ++lane) {
        // The BMP pages lie in the file-system area's reserved blocks.
        unsigned found = 0;
        for (std::uint32_t b = 153; b < 156; ++b) {
            const Bytes p = DevicePage(lane, b, 0);
            if (std::equal(header, header + 8, p.begin() + 2048)) ++found;
        }
        EXPECT_EQ(found, 2u) << "lane " << lane;
    }
    // The front area's bad block went to the top of the device, the
    // file-system area's stayed out of the front area's pool.
    const auto main = [&](int lane, std::uint32_t block, std::uint32_t page) {
        const Bytes p = DevicePage(lane, block, page);
        return Bytes(p.begin(), p.begin() + 2048);
    };
    EXPECT_EQ(main(1, 159, 2), ImageMain(1, 2));
    EXPECT_EQ(main(0, 5, 2), ImageMain(5, 2));
    bool moved = false;
    for (std::uint32_t b = 153; b < 156; ++b) moved |= main(2, b, 2) == ImageMain(5, 2);
    EXPECT_TRUE(moved);
}

}  // namespace
