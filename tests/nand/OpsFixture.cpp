/*
 * Builds whole simulated jobs for the tests and checks what they leave on the devices. Geometry,
 * bad blocks, FPGA version and image are set up first, and StartJob then creates the engine from
 * them and powers it up. The block and page counts, the bad-block lists and the image are kept in
 * the fixture, so the layout checks work out the expected contents from them without asking the
 * engine. A test that changes the geometry must do so before it marks blocks or makes the image.
 */
#include "OpsFixture.h"

#include <algorithm>
#include <random>

#include "TestSupport.h"

namespace enginetest {

// The returned text becomes the last part of the test name, so it has to be unique per value and
// free of spaces and punctuation.
std::string PathName(const ::testing::TestParamInfo<Path>& info)
{
    return info.param == Path::Cpu ? "Cpu" : "StateMachine";
}

void OpsTest::SetUp()
{
    EngineTest::SetUp();
    ResetOpsScheme();
}

// Describes the same part twice, to the engine through nand, parms and sectors, and to the board
// through the geometry; the two must agree.
void OpsTest::Devices(std::uint32_t blocks, std::uint32_t pages, std::uint32_t maxBad)
{
    m_blocks = blocks;
    m_pages = pages;
    nand.dwBlocks = blocks;
    nand.dwImgBlocks = blocks;
    nand.dwPagesPerBlk = pages;
    nand.dwMaxBadBlocks = maxBad;
    parms.dwNumSectors = blocks;
    const std::uint32_t blockBytes = pages * kPageBytes;
    // Holds the first and last byte address of the first block, then of the last block. With 24
    // blocks of 8 pages of 4320 bytes a block is 34560 bytes, giving 0, 34559, 794880 and 829439.
    sectors = {0, blockBytes - 1, (blocks - 1) * blockBytes, blocks * blockBytes - 1};
    sim::NandGeometry g = sim::NandGeometry::Part4G();
    g.blocks = blocks;
    g.pagesPerBlock = pages;
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, g);
}

// Unlike Devices, this also changes the page size and the mark column, which MakeImage and
// PageHolds depend on.
void OpsTest::TestDevices(const sim::DeviceShape& shape)
{
    const sim::DeviceDef def = UseTestDevice(shape);
    m_blocks = shape.blocks;
    m_pages = shape.pagesPerBlock;
    m_pageBytes = shape.PageBytes();
    m_markColumn = shape.mainBytes;
    sectors = def.sectors;
}

// A second call for a lane replaces its list, but the marks already put on the device stay.
void OpsTest::Bad(int lane, std::vector<std::uint32_t> blocks)
{
    for (std::uint32_t b : blocks) Dev(lane).MarkFactoryBad(b);
    std::sort(blocks.begin(), blocks.end());
    m_bad[static_cast<std::size_t>(lane)] = std::move(blocks);
}

void OpsTest::UsePath(Path path)
{
    if (path == Path::Cpu)
        board.Fpga().SetVersion(0x0008, 0);
    else
        board.Fpga().SetVersion(0xF111, 6);
}

// Any report during power-up fails the test here, so later checks can count reports from zero.
void OpsTest::StartJob(unsigned long scheme)
{
    host.SetSetting("Bad block handling type", scheme);
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, 0, 0, 0, 0, 0, false);
    engine->ProgApiPtrSet(&host);
    PowerUp();
    for (const auto& r : host.FailReports())
        ADD_FAILURE() << "power-up report op " << r.op << " mask " << r.mask << " address " << r.address;
}

// The order matters: marks need the inserted devices, the image needs their page count, and the
// power-up scan needs the marks in place.
void OpsTest::StartImageJob(Path path, std::uint32_t blocks, std::uint32_t pages,
                            const std::array<std::vector<std::uint32_t>, 4>& bad, std::uint32_t imageBlocks,
                            unsigned long scheme)
{
    Devices(blocks, pages, 4);
    for (int lane = 0; lane < 4; ++lane)
        if (!bad[static_cast<std::size_t>(lane)].empty()) Bad(lane, bad[static_cast<std::size_t>(lane)]);
    UsePath(path);
    MakeImage(imageBlocks);
    StartJob(scheme);
}

std::vector<std::uint8_t> OpsTest::MakeImage(std::uint32_t blocks, std::uint32_t seed)
{
    // The standard fixes this generator's output, so one seed gives the same image on every
    // platform.
    std::mt19937 rng(seed);
    m_imageBlocks = blocks;
    m_image.assign(static_cast<std::size_t>(blocks) * m_pages * m_pageBytes, 0);
    for (auto& b : m_image) b = static_cast<std::uint8_t>(rng());
    // The factory-mark positions of the image's pages read "good".
    for (std::uint32_t k = 0; k < blocks; ++k)
        for (std::uint32_t p = 0; p < 2 && p < m_pages; ++p)
            m_image[(static_cast<std::size_t>(k) * m_pages + p) * m_pageBytes + m_markColumn] = 0xFF;
    // Without the 0xFF bytes set above, random data could make a programmed good block look marked
    // in the power-down rescan.
    host.SetImage(m_image, m_pageBytes, m_pages);
    return m_image;
}

int OpsTest::ProgramAll()
{
    ImagePageInfo w = Window(0, m_imageBlocks);
    return engine->Program(w);
}

int OpsTest::VerifyAll()
{
    ImagePageInfo w = Window(0, m_imageBlocks);
    return engine->Verify(w);
}

const std::uint8_t* OpsTest::ImagePage(std::uint32_t block, std::uint32_t page) const
{
    return m_image.data() + (static_cast<std::size_t>(block) * m_pages + page) * m_pageBytes;
}

// Counts good blocks from 0. With 3, 4 and 12 bad, logical 6 is physical 8. Running out of blocks
// fails the test and returns 0, which is still a valid index for the caller.
std::uint32_t OpsTest::Physical(int lane, std::uint32_t logical) const
{
    const std::uint32_t b = testsupport::NthGoodFrom(m_bad[static_cast<std::size_t>(lane)], 0, logical);
    if (b < m_blocks) return b;
    ADD_FAILURE() << "no good block for logical block " << logical;
    return 0;
}

// A missing device or a page of another size counts as not holding the bytes.
bool OpsTest::PageHolds(int lane, std::uint32_t row, const std::uint8_t* bytes) const
{
    const auto page = board.HasDevice(lane) ? const_cast<OpsTest*>(this)->Dev(lane).Page(row)
                                            : std::vector<std::uint16_t>();
    if (page.size() != m_pageBytes) return false;
    for (std::uint32_t i = 0; i < m_pageBytes; ++i)
        if ((page[i] & 0xFF) != bytes[i]) return false;
    return true;
}

bool OpsTest::BlockErased(int lane, std::uint32_t block) const
{
    auto& d = const_cast<OpsTest*>(this)->Dev(lane);
    for (std::uint32_t p = 0; p < m_pages; ++p)
        if (!d.PageErased(Row(block, p))) return false;
    return true;
}

void OpsTest::ExpectLayout(int lane, std::uint32_t logicalBlocks, const std::vector<std::uint32_t>& skipped)
{
    const auto& bad = m_bad[static_cast<std::size_t>(lane)];
    // Inverts the logical-to-physical map; -1 means that no image block belongs there. With blocks
    // 1 and 5 bad, 14 image blocks end at physical 15, so 16 and up must be erased.
    std::vector<int> logicalOf(m_blocks, -1);
    for (std::uint32_t k = 0; k < logicalBlocks; ++k) logicalOf[Physical(lane, k)] = static_cast<int>(k);
    for (std::uint32_t b = 0; b < m_blocks; ++b) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        const int k = logicalOf[b];
        const bool skip = k >= 0 && std::find(skipped.begin(), skipped.end(), static_cast<std::uint32_t>(k)) != skipped.end();
        if (k < 0 || skip) {
            EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b << " must stay erased";
            continue;
        }
        for (std::uint32_t p = 0; p < m_pages; ++p)
            EXPECT_TRUE(PageHolds(lane, Row(b, p), ImagePage(static_cast<std::uint32_t>(k), p)))
                << "lane " << lane << " block " << b << " page " << p << " (logical " << k << ")";
    }
}

void OpsTest::ExpectOneReport(int op, unsigned mask, std::uint64_t address)
{
    // The assert guards the index below. It leaves only this helper, so the calling test carries
    // on.
    ASSERT_EQ(host.FailReports().size(), 1u);
    const sim::FailReport& r = host.FailReports()[0];
    EXPECT_EQ(r.op, op);
    EXPECT_EQ(r.mask, mask);
    EXPECT_EQ(r.address, address);
}

}  // namespace enginetest
