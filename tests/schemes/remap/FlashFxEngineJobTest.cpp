// The FlashFX schemes through the real engine on four simulated sockets of
// this part (pages cut to keep the jobs short): the BMP and header pages
// and the replacements as the devices hold them, a lane that cannot take
// the layout dropped, the on-chip ECC blocks and the page size refused at
// the first header page.
#include "FlashFxTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using flashfxtest::Bytes;
using flashfxtest::Geometry;

constexpr std::uint32_t kPages = 2;

class FlashFxJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    // This part with `blocks` blocks of kPages pages, as the harness
    // geometry the expected pages are built for.
    static Geometry Geo(std::uint32_t blocks) { return {blocks, kPages, 4096, 224, 8, 4}; }

    Bytes ImageBytes(std::uint32_t block, std::uint32_t page) const
    {
        const std::uint8_t* p = ImagePage(block, page);
        return Bytes(p, p + kPageBytes);
    }

    void Start(unsigned long id, std::uint32_t blocks, std::array<std::vector<std::uint32_t>, 4> bad,
               std::uint32_t imageBlocks)
    {
        FourSockets(std::move(bad), GetParam().path, blocks, kPages, 4);
        // The scheme lays out the image the host holds.
        nand.dwImgBlocks = imageBlocks;
        MakeImage(imageBlocks);
        // StartJob without its check: a lane may be dropped at power-up.
        host.SetSetting("Bad block handling type", id);
        engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &sectors, &nand, 0, 0, 0, 0, 0, false);
        ASSERT_TRUE(engine);
        engine->ProgApiPtrSet(&host);
        PowerUp();
    }

    // The first byte where the device page differs from `want`, or -1.
    long FirstDiff(int lane, std::uint32_t row, const Bytes& want)
    {
        const auto page = Dev(lane).Page(row);
        for (std::size_t i = 0; i < want.size(); ++i)
            if (i >= page.size() || (page[i] & 0xFF) != want[i]) return static_cast<long>(i);
        return -1;
    }
};

// 128 blocks: R = 3. Lane 1 has a bad user block, lane 2 no adjacent good
// pair in its reserved area and is dropped at power-up.
TEST_P(FlashFxJob, Pro30BmpPagesAndReplacements)
{
    Start(0x4C, 128, {{{}, {3}, {126}, {}}}, 8);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(7);
    ExpectOneReport(6, 0x4, 0);
    const Geometry g = Geo(128);
    const auto fields = flashfxtest::StandardFields(g, 3);
    for (int lane : {0, 1, 3}) {
        const std::map<std::uint32_t, std::uint32_t> entries =
            lane == 1 ? std::map<std::uint32_t, std::uint32_t>{{0, flashfxtest::kBmp}, {1, flashfxtest::kBmp},
                                                                {2, flashfxtest::kRepl + 3}}
                      : std::map<std::uint32_t, std::uint32_t>{{0, flashfxtest::kBmp}, {1, flashfxtest::kBmp}};
        for (int copy = 0; copy < 2; ++copy)
            EXPECT_EQ(FirstDiff(lane, Row(126 + copy, 0), flashfxtest::BmpPage(g, fields, copy, entries)), -1)
                << lane << " copy " << copy;
        for (std::uint32_t k = 0; k < 5; ++k) {
            const std::uint32_t phys = lane == 1 && k == 3 ? 125 : k;
            for (std::uint32_t p = 0; p < kPages; ++p) EXPECT_TRUE(PageHolds(lane, Row(phys, p), ImagePage(k, p)));
        }
    }
    const auto read = ReadAll(5);
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 5 * kPages * kPageBytes, m_image.begin()));
    engine->PowerDown();
}

TEST_P(FlashFxJob, Pro41OmapOnChipEccFromBlock4)
{
    Start(0xD4, 128, {}, 8);
    for (int block = 0; block < 8; ++block) EXPECT_EQ(engine->QueryExpOnChipECCState(block) != 0, block >= 4) << block;
    EXPECT_TRUE(LogHas("Disable QS as On-Chip ECC enabled.\n"));
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(7);
    EXPECT_TRUE(host.FailReports().empty());
    // The main area of BMP page 0 as the 3.0 scheme writes it.
    const Geometry g = Geo(128);
    const Bytes page = flashfxtest::BmpPage(g, flashfxtest::StandardFields(g, 3), 1,
                                            {{0, flashfxtest::kBmp}, {1, flashfxtest::kBmp}});
    Bytes held(kPageBytes);
    for (std::uint32_t i = 0; i < 4096; ++i) held[i] = static_cast<std::uint8_t>(Dev(0).Word(Row(127, 0), i));
    EXPECT_TRUE(std::equal(page.begin(), page.begin() + 4096, held.begin()));
    engine->PowerDown();
}

TEST_P(FlashFxJob, Pro33HeaderWithItsOwnReservedArea)
{
    host.SetSetting("BB: max allowed", 4);
    host.SetSetting("Serial Number", 7);
    Start(0xCE, 64, {{{}, {5}, {63}, {}}}, 20);
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(20);
    EXPECT_TRUE(host.FailReports().empty());
    const Geometry g = Geo(64);
    struct LaneHeader {
        int lane;
        std::uint32_t receiver, recorded;
        flashfxtest::Slots slots;
    };
    const LaneHeader lanes[] = {
        {0, 62, 63, {{1, flashfxtest::kFlag + 63}, {2, flashfxtest::kFlag + 62}}},
        {1, 62, 63, {{1, flashfxtest::kFlag + 63}, {2, flashfxtest::kFlag + 62}, {3, 5}}},
        {2, 61, 62, {{1, 63}, {2, flashfxtest::kFlag + 62}, {3, flashfxtest::kFlag + 61}}},
    };
    for (const LaneHeader& l : lanes) {
        Bytes want = ImageBytes(18, 0);
        const Bytes header = flashfxtest::HeaderBytes(g, 4, 7, l.recorded, l.slots);
        std::copy(header.begin(), header.end(), want.begin());
        EXPECT_TRUE(PageHolds(l.lane, Row(l.receiver, 0), want.data())) << l.lane;
        EXPECT_TRUE(PageHolds(l.lane, Row(l.receiver, 1), ImagePage(18, 1))) << l.lane;
    }
    EXPECT_TRUE(PageHolds(1, Row(61, 0), ImagePage(5, 0)));
    // Blocks 60, 61 and 63 of the image lie in the reserved area: not programmed.
    EXPECT_TRUE(BlockErased(0, 60));
    engine->PowerDown();
}

TEST_P(FlashFxJob, TeraEndsAtItsFirstHeaderPageOnThisPart)
{
    host.SetSetting("ECC store from", 32);
    Start(0x107, 64, {}, 20);
    EXPECT_EQ(engine->Erase(), 0);
    const sim::HostError e = testsupport::HostErrorOf([&] { ProgramAll(); });
    EXPECT_EQ(e.code, 545);
    // Everything before the header block went on.
    EXPECT_TRUE(PageHolds(0, Row(18, 1), ImagePage(18, 1)));
}

INSTANTIATE_TEST_SUITE_P(Paths, FlashFxJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
