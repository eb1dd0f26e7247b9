// The i.MX table schemes through the real engine on four simulated sockets
// of this part: a "Generic MPF NFC BBT ECC" job writes each lane's tables
// and the next power-up on the same devices finds them; a "Multi-Partition
// w NFC an BBT" job writes its table pages and fills bad blocks with zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "EngineFixture.h"
#include "ImxTestUtil.h"

namespace {

using namespace imxtest;
using Bytes = std::vector<std::uint8_t>;

class ImxEngineJob : public enginetest::EngineTest {
protected:
    static constexpr std::uint32_t kBlocks = 32;
    static constexpr std::uint32_t kPages = 16;
    static constexpr std::uint32_t kPageBytes = 4096 + 224;

    void Settings(unsigned long id, const std::vector<Part>& parts)
    {
        host.SetSetting("Bad block handling type", id);
        host.SetSetting("bad block detection", 2);
        for (const auto& [name, value] : QmpSettings(parts)) host.SetSetting(name, value);
    }

    // Devices of 32 blocks of 16 pages on every socket, these factory bad
    // blocks and an image of `imageBlocks` blocks.
    void Devices(const BadLists& bad, std::uint32_t imageBlocks)
    {
        m_imageBlocks = imageBlocks;
        nand.dwBlocks = kBlocks;
        nand.dwImgBlocks = imageBlocks;
        nand.dwPagesPerBlk = kPages;
        nand.dwMaxBadBlocks = 4;
        parms.dwNumSectors = kBlocks;
        sim::NandGeometry g = sim::NandGeometry::Part4G();
        g.blocks = kBlocks;
        g.pagesPerBlock = kPages;
        for (int lane = 0; lane < 4; ++lane) {
            board.InsertDevice(lane, g);
            for (std::uint32_t b : bad[static_cast<std::size_t>(lane)]) Dev(lane).MarkFactoryBad(b);
        }
        std::mt19937 rng(36);
        m_image.assign(static_cast<std::size_t>(imageBlocks) * kPages * kPageBytes, 0);
        for (auto& b : m_image) b = static_cast<std::uint8_t>(rng());
        // The factory-mark bytes of every page (spare bytes 0 and 53) read
        // "good".
        for (std::size_t at = 4096; at < m_image.size(); at += kPageBytes) m_image[at] = m_image[at + 53] = 0xFF;
        host.SetImage(m_image, kPageBytes, kPages);
    }

    Bytes DevicePage(int lane, std::uint32_t block, std::uint32_t page)
    {
        Bytes out;
        for (std::uint16_t w : Dev(lane).Page(Row(block, page))) out.push_back(static_cast<std::uint8_t>(w));
        return out;
    }

    Bytes ImagePage(std::uint32_t block, std::uint32_t page) const
    {
        const auto at = m_image.begin() + static_cast<std::ptrdiff_t>((block * kPages + page) * kPageBytes);
        return Bytes(at, at + kPageBytes);
    }

    void ProgramAndVerify()
    {
        ImagePageInfo w = host.MakeWindow(0, m_imageBlocks);
        EXPECT_EQ(engine->Program(w), 0);
        w = host.MakeWindow(0, m_imageBlocks);
        EXPECT_EQ(engine->Verify(w), 0);
    }

    bool Logged(const std::string& line) const
    {
        const auto& log = host.JobLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    std::vector<std::uint8_t> m_image;
    std::uint32_t m_imageBlocks = 0;
};

TEST_F(ImxEngineJob, TablesWrittenAndReadBackAtTheNextPowerUp)
{
    // The table blocks lie past the image's 24 blocks.
    const BadLists bad{{{}, {31}, {5}, {}}};
    Devices(bad, 24);
    Settings(kImx35, {{0, 15, 12}, {16, 31, 2}});
    CreateCustom();
    engine->Initialize();
    engine->PowerUp();
    EXPECT_TRUE(host.FailReports().empty());
    ProgramAndVerify();
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_TRUE(Logged("PreProgram (BB-table) Block # 31 "));
    for (int lane = 0; lane < 4; ++lane) {
        // Lane 1's top block is bad: its tables sit one block lower.
        const std::uint32_t main = lane == 1 ? 30 : 31;
        EXPECT_EQ(DevicePage(lane, main, 0), ExpectedTablePage(true, kBlocks, bad[lane], kPageBytes, false,
                                                               Code::ReedSolomon))
            << "lane " << lane;
        EXPECT_EQ(DevicePage(lane, main, 1), Bytes(kPageBytes, 0xFF)) << "no image bytes there";
    }
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());

    // The next power-up takes the bad blocks from the tables.
    engine->PowerUp();
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_TRUE(Logged("BB-Signature found in device: 0  block: 31  index: 3"));
    EXPECT_TRUE(Logged("BB-Signature found in device: 1  block: 30  index: 2"));
    ProgramAndVerify();
    EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(ImxEngineJob, LinearTableAndBadBlocksFilledWithZeros)
{
    // Lanes 1 to 3 have a bad block in the gap between the partitions. The
    // scheme's 8-bit mark array tests spare bytes 0 and 53 together.
    const BadLists bad{{{}, {13}, {14}, {15}}};
    Devices(bad, kBlocks);
    for (int lane = 1; lane < 4; ++lane) Dev(lane).MarkFactoryBad(bad[static_cast<std::size_t>(lane)][0], 0, 4096 + 53);
    Settings(0xA0, {{0, 11, 10}, {16, 31, 8}});
    CreateCustom();
    engine->Initialize();
    engine->PowerUp();
    ProgramAndVerify();
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const auto want = ExpectedTablePage(true, kBlocks, bad[lane], kPageBytes, false, Code::ReedSolomon);
        for (std::uint32_t phys = 16; phys < 24; ++phys) {
            EXPECT_EQ(DevicePage(lane, phys, 0), want) << "lane " << lane << " block " << phys;
        }
    }
    for (std::uint32_t page : {0u, 1u}) {
        EXPECT_EQ(DevicePage(1, 13, page), Bytes(kPageBytes, 0x00)) << "bad block 13 of lane 1";
        EXPECT_EQ(DevicePage(2, 14, page), Bytes(kPageBytes, 0x00)) << "bad block 14 of lane 2";
    }
    EXPECT_EQ(DevicePage(0, 15, 0), Bytes(kPageBytes, 0xFF)) << "outside the partitions, good: untouched";
}

}  // namespace
