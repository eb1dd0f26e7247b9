// The NAND device models driven the way the engine drives them: command,
// per-lane address and data cycles through the driver, status polls that
// wait out the devices' busy times.
#include <gtest/gtest.h>

#include <vector>

#include "DriverFixture.h"

using boardtest::DriverTest;

namespace {

constexpr unsigned kPage = 4320;

std::vector<unsigned char> Pattern(unsigned seed)
{
    std::vector<unsigned char> v(kPage);
    for (unsigned i = 0; i < kPage; ++i) v[i] = static_cast<unsigned char>((i * 7 + seed) ^ (i >> 8));
    return v;
}

class DeviceDrive : public DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        MakeNand();
        api->PinSet(PIN_CE, PIN_LEVEL_LOW);
        Cmd(0xFF);
        EXPECT_GT(WaitReady(500), 0);
    }
    // Read set-up as the engine does it; the devices then output the page.
    void ReadSetup(std::uint32_t block, std::uint32_t page)
    {
        Cmd(0x00);
        PageAddr(block, page);
        Cmd(0x30);
        ASSERT_GT(WaitReady(30), 1) << "a page read takes time";
        Cmd(0x00);
    }
    // Block erase command, row address and confirm; the devices then erase.
    void Erase(std::uint32_t block)
    {
        Cmd(0x60);
        const std::uint32_t row = block * 64;
        AddrAll(static_cast<std::uint8_t>(row));
        AddrAll(static_cast<std::uint8_t>(row >> 8));
        AddrAll(static_cast<std::uint8_t>(row >> 16));
        Cmd(0xD0);
    }
    void Program(std::uint32_t block, std::uint32_t page, std::vector<unsigned char>& data)
    {
        Cmd(0x80);
        PageAddr(block, page);
        api->DataWriteBuff8(data.data(), data.size());
        Cmd(0x10);
        ASSERT_GT(WaitReady(750), 1) << "a program takes time";
    }
};

TEST_F(DeviceDrive, ReadIdComparesPerLane)
{
    board.Device(1).id = {0x98, 0xD3};   // wrong device ID
    board.RemoveDevice(2);               // empty socket
    Cmd(0x90);
    AddrAll(0x00);
    MaskPort() = 0xFF00;
    api->m_pComparePort = 0x98;
    EXPECT_EQ(api->m_pGangPort.Read(), 0x4);
    api->m_pComparePort = 0xDC;
    EXPECT_EQ(api->m_pGangPort.Read(), 0x6);
    api->m_pComparePort = 0x90;
    EXPECT_EQ(api->m_pGangPort.Read() & 0x9, 0x0);
    EXPECT_EQ(api->m_pDutDataReg[0].Read(), 0xFF90);   // x8 part: the upper lines float high
}

TEST_F(DeviceDrive, ProgramReadBackAndErase)
{
    auto data = Pattern(3);
    Program(5, 3, data);
    EXPECT_EQ(StatusFailMask(), 0u);
    for (int lane = 0; lane < 4; ++lane) {
        const auto page = board.Device(lane).Page(5 * 64 + 3);
        for (unsigned i = 0; i < kPage; ++i) ASSERT_EQ(page[i], data[i]) << "lane " << lane << " byte " << i;
    }

    ReadSetup(5, 3);
    MaskPort() = 0xFF00;
    EXPECT_EQ(api->DataCompareBuff8(data.data(), kPage), 0);

    // The single port reads one socket's bytes.
    ReadSetup(5, 3);
    for (unsigned i = 0; i < 64; ++i) ASSERT_EQ(api->m_pSinglePort.Read() & 0xFF, data[i]);

    Erase(5);
    const std::uint32_t row = 5 * 64;
    const int polls = WaitReady(30000);
    EXPECT_GT(polls, 750) << "an erase outlasts a program";
    EXPECT_EQ(StatusFailMask(), 0u);
    for (int lane = 0; lane < 4; ++lane) EXPECT_TRUE(board.Device(lane).PageErased(row + 3));
}

TEST_F(DeviceDrive, StatusShowsTheFailingLaneAfterProgram)
{
    board.Device(1).FailProgramOn(7, 2);
    auto data = Pattern(9);
    Program(7, 2, data);
    EXPECT_EQ(StatusFailMask(), 0x2u);
    EXPECT_TRUE(board.Device(1).PageErased(7 * 64 + 2));
    EXPECT_FALSE(board.Device(0).PageErased(7 * 64 + 2));
}

TEST_F(DeviceDrive, StuckBusyLaneNeverReady)
{
    board.Device(3).SetStuckBusy(true);
    Cmd(0xFF);
    EXPECT_EQ(WaitReady(500), -1);
    EXPECT_EQ(api->m_pGangPort.Read(), 0x8);
}

TEST_F(DeviceDrive, BitFlipCountedOnItsLaneOnly)
{
    auto data = Pattern(1);
    Program(9, 0, data);
    board.Device(2).FlipOnRead(9 * 64, 100, 0x05, 1);   // two bits, on the next read only
    ReadSetup(9, 0);
    MaskPort() = 0xFF00;
    unsigned long out[4] = {0, 0, 0, 0};
    EXPECT_EQ(api->DataCompareBuff8(data.data(), kPage, 1, out), 0x4);
    EXPECT_EQ(out[2], 100ul | (2ul << 24));
    EXPECT_EQ(out[0] | out[1] | out[3], 0ul);

    ReadSetup(9, 0);
    EXPECT_EQ(api->DataCompareBuff8(data.data(), kPage, 0, out), 0);   // transient: gone
}

TEST_F(DeviceDrive, FactoryMarkReadInTheSpareArea)
{
    board.Device(0).MarkFactoryBad(12);
    board.Device(3).MarkFactoryBad(12, 1);
    for (std::uint32_t page : {0u, 1u}) {
        Cmd(0x00);
        PageAddr(12, page, 4096);
        Cmd(0x30);
        ASSERT_GT(WaitReady(30), 0);
        Cmd(0x00);
        MaskPort() = 0xFF00;
        api->m_pComparePort = 0xFF;
        EXPECT_EQ(api->m_pGangPort.Read(), page == 0 ? 0x1 : 0x8);
    }
}

// A gang job programs the same pages into every socket: the board holds each
// such page once, and whatever later changes one device's copy (a stored bit
// flip, programming more bits of the page) changes that device alone.
TEST_F(DeviceDrive, EqualPagesHeldOnceUntilOneDeviceChangesItsCopy)
{
    const sim::NandPageStore& store = board.PageStore();
    ASSERT_EQ(store.PagesHeld(), 0u);
    std::vector<std::vector<unsigned char>> pages = {Pattern(11), Pattern(12), Pattern(13)};
    for (std::uint32_t p = 0; p < pages.size(); ++p) Program(7, p, pages[p]);
    EXPECT_EQ(store.PagesHeld(), 3u);
    EXPECT_EQ(store.BytesHeld(), 3u * kPage);

    // What each device should hold from here on, changed alongside the devices.
    std::vector<std::vector<std::vector<unsigned char>>> expected(4, pages);
    board.Device(2).FlipStored(7 * 64 + 1, 100, 0x10);
    expected[2][1][100] ^= 0x10;
    EXPECT_EQ(store.PagesHeld(), 4u);

    // Lane 0 alone programs more zero bits into its page 0 (all-ones filler
    // elsewhere leaves the cells alone).
    std::vector<unsigned char> more(kPage, 0xFF);
    more[4100] = static_cast<unsigned char>(pages[0][4100] & 0x0F);
    expected[0][0][4100] = more[4100];
    board.JobLanesSet(0x1);
    Program(7, 0, more);
    board.JobLanesSet(0xF);
    EXPECT_EQ(StatusFailMask(), 0u);
    EXPECT_EQ(store.PagesHeld(), 5u);
    EXPECT_EQ(store.BytesHeld(), 5u * kPage);

    // Each device's dump of the block, byte by byte.
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<unsigned char> dump, want;
        for (std::uint32_t p = 0; p < 64; ++p) {
            for (std::uint16_t w : board.Device(lane).Page(7 * 64 + p)) dump.push_back(static_cast<unsigned char>(w));
            if (p < pages.size())
                want.insert(want.end(), expected[lane][p].begin(), expected[lane][p].end());
            else
                want.insert(want.end(), kPage, 0xFF);
        }
        EXPECT_EQ(dump, want) << "lane " << lane;
    }

    // The read path: only lane 2 shows its flipped bit.
    ReadSetup(7, 1);
    MaskPort() = 0xFF00;
    unsigned long out[4] = {0, 0, 0, 0};
    EXPECT_EQ(api->DataCompareBuff8(pages[1].data(), kPage, 0, out), 0x4);
    EXPECT_EQ(out[2], 100ul | (1ul << 24));

    // Erasing the block on every device lets go of every buffer, once the
    // page registers hold an erased page instead of page 1.
    ReadSetup(7, 5);
    Erase(7);
    ASSERT_GT(WaitReady(30000), 0);
    EXPECT_EQ(store.PagesHeld(), 0u);
    EXPECT_EQ(store.BytesHeld(), 0u);
}

}  // namespace
