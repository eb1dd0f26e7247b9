// Job operations on the simulated programmer: four sockets of small devices
// with their own factory bad blocks, the engine built from copies of the
// part's records, a data image and the layout the image must take on each
// socket, worked out here from the bad-block lists alone.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "OpsScheme.h"

namespace enginetest {

enum class Path { Cpu, StateMachine };
// Test-name suffix of a path.
std::string PathName(const ::testing::TestParamInfo<Path>& info);

class OpsTest : public EngineTest {
protected:
    static constexpr std::uint32_t kPageBytes = 4320;
    static constexpr std::uint32_t kMarkColumn = 4096;

    void SetUp() override;

    // Devices of `blocks` blocks of `pages` pages on every socket; the
    // engine's geometry follows, with at most `maxBad` bad blocks.
    void Devices(std::uint32_t blocks, std::uint32_t pages, std::uint32_t maxBad);
    // Devices of a test part of another shape on every socket instead; the
    // image, the layout checks and the engine follow its page.
    void TestDevices(const sim::DeviceShape& shape);
    // Factory bad blocks of one lane (marked on the device).
    void Bad(int lane, std::vector<std::uint32_t> blocks);
    // The FPGA: the CPU path on a standard FPGA, the state machine on an
    // accelerated one.
    void UsePath(Path path);
    // The engine, Initialize and PowerUp under the settings given so far.
    void StartJob(unsigned long scheme = 1);
    // The usual set-up in one: Devices (at most four bad blocks) with the
    // factory bad blocks `bad` gives per lane, the path, an image of
    // `imageBlocks` blocks handed to the host and the job started.
    void StartImageJob(Path path, std::uint32_t blocks, std::uint32_t pages,
                       const std::array<std::vector<std::uint32_t>, 4>& bad, std::uint32_t imageBlocks,
                       unsigned long scheme);

    // An image of `blocks` logical blocks of pseudo-random pages whose
    // factory-mark bytes read 0xFF; handed to the host (a copy).
    std::vector<std::uint8_t> MakeImage(std::uint32_t blocks, std::uint32_t seed = 1);
    ImagePageInfo Window(std::uint32_t first, std::uint32_t count) { return host.MakeWindow(first, count); }
    // Program or verify every block of the image in one window.
    int ProgramAll();
    int VerifyAll();
    const std::uint8_t* ImagePage(std::uint32_t block, std::uint32_t page) const;

    // The plain skip layout: logical block k on the k-th good block.
    std::uint32_t Physical(int lane, std::uint32_t logical) const;
    // Every block of the lane's device holds exactly what the layout puts
    // there: image pages on the mapped blocks, erased pages elsewhere (bad
    // blocks are not looked at). `skipped` logical blocks must be erased.
    void ExpectLayout(int lane, std::uint32_t logicalBlocks, const std::vector<std::uint32_t>& skipped = {});
    // One device page against one image page, byte for byte.
    bool PageHolds(int lane, std::uint32_t row, const std::uint8_t* bytes) const;
    bool BlockErased(int lane, std::uint32_t block) const;

    // The single failure report expected.
    void ExpectOneReport(int op, unsigned mask, std::uint64_t address);

    std::uint32_t m_blocks = 0;
    std::uint32_t m_pages = 0;
    std::array<std::vector<std::uint32_t>, 4> m_bad;
    std::uint32_t m_pageBytes = kPageBytes;   // main + spare bytes of the devices' page
    std::uint32_t m_markColumn = kMarkColumn;  // the factory mark's byte in a page
    std::vector<std::uint8_t> m_image;
    std::uint32_t m_imageBlocks = 0;
    DEVSECTORS sectors{};
};

}  // namespace enginetest
