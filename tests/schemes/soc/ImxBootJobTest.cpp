// "Skip_MX51" through the real engine on four simulated sockets of this
// part: an image carrying the boot table's signature and a "BADT" page,
// erase, blank check, program and verify, then each device's boot blocks,
// table pages, "BADT" page and data blocks, and a read-back that leaves the
// unmapped reserve alone.
#include "ImxBootTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using imxboot::Bytes;

class Mx51EngineJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {
protected:
    Bytes DevicePage(int lane, std::uint32_t block, std::uint32_t page)
    {
        Bytes out(kPageBytes);
        for (std::uint32_t i = 0; i < kPageBytes; ++i) out[i] = static_cast<std::uint8_t>(Dev(lane).Word(Row(block, page), i));
        return out;
    }
};

TEST_P(Mx51EngineJob, ProgramVerifyAndReadOnThisPart)
{
    // N = 24, B = 6: data 0 .. 13, reserve 14 .. 19 (18 and 19 unmapped),
    // boot blocks 20 .. 23. Lane 2 has exactly B bad blocks.
    constexpr std::uint32_t kMaxBad = 6;
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{23}, {}, {2, 4, 6, 8, 10, 12}, {5, 21}}};
    FourSockets(bad, GetParam().path, kJobBlocks, kJobPages, kMaxBad);
    const schemetest::Geometry g{kJobBlocks, kJobPages, 4096, 224, 8, kMaxBad};
    nand.dwImgBlocks = kJobBlocks;
    Bytes image = MakeImage(kJobBlocks);
    // The table at block 20: records naming blocks 22, 3 and 9 (then zero
    // fields), so page 0 of logical 9 is the "BADT" page.
    const imxboot::Records records = imxboot::Used({22, 3, 9});
    std::uint8_t* table = image.data() + imxboot::BlockStart(g, 20);
    imxboot::SetLe32(table, 0x400DB1B1);
    for (std::uint32_t i = 0; i < 16; ++i) {
        imxboot::SetLe32(table + imxboot::UseAt(imxboot::kMx51Shape, i), records.use[i]);
        imxboot::SetLe32(table + imxboot::BlockAt(imxboot::kMx51Shape, i), records.block[i]);
    }
    std::copy_n("BADT", 4, image.begin() + static_cast<std::ptrdiff_t>(imxboot::BlockStart(g, 9)));
    host.SetImage(image, kPageBytes, m_pages);
    m_image = image;
    host.SetWorkSpaceSize(5 * 4 * kPageBytes);
    StartJob(imxboot::kMx51);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->Erase(), 0);
    EXPECT_EQ(engine->BlankCheck(), 0);
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());

    for (int lane = 0; lane < 4; ++lane) {
        const auto map = imxboot::LaneMap(g, bad[lane]);
        const Bytes lanes = imxboot::Mx51LaneTable(image, g, records, bad[lane]);
        for (std::uint32_t k = 0; k < kJobBlocks; ++k) {
            if (k >= 14 && k < 20) continue;
            for (std::uint32_t p = 0; p < m_pages; ++p) {
                Bytes want(ImagePage(k, p), ImagePage(k, p) + kPageBytes);
                if (k >= 20 && p < 4) want.assign(lanes.begin() + p * kPageBytes, lanes.begin() + (p + 1) * kPageBytes);
                if (k == 9 && p == 0) want = imxboot::Mx51BadtPage(want, bad[lane]);
                ASSERT_TRUE(DevicePage(lane, map[k], p) == want) << "lane " << lane << " logical " << k << " page " << p;
            }
        }
        // The reserve stays erased.
        for (std::uint32_t b = 0; b < kJobBlocks; ++b) {
            if (std::find(map.begin(), map.end(), b) != map.end() || skiptest::Contains(bad[lane], b)) continue;
            EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b;
        }
    }
    // Spot checks of lane 0 (top block bad): N - 1 on 22, first block 14.
    const Bytes top = DevicePage(0, 22, 0);
    EXPECT_EQ(imxboot::Le32(&top[52]), 14u);
    EXPECT_EQ(imxboot::Le32(&top[68]), 1u);
    EXPECT_EQ(imxboot::Le32(&top[imxboot::BlockAt(imxboot::kMx51Shape, 0)]), 21u);

    // Read-back: from the highest socket still in the job (lane 0); the
    // unmapped reserve blocks are not read.
    const Bytes read = ReadAll(kJobBlocks);
    const auto map0 = imxboot::LaneMap(g, bad[0]);
    for (std::uint32_t k = 0; k < kJobBlocks; ++k)
        for (std::uint32_t p = 0; p < m_pages; ++p) {
            const std::uint8_t* got = WindowPage(read, k, p);
            if (k == 18 || k == 19) {
                EXPECT_TRUE(std::all_of(got, got + kPageBytes, [](std::uint8_t b) { return b == 0; })) << k;
                continue;
            }
            const Bytes want = DevicePage(0, map0[k], p);
            ASSERT_EQ(std::memcmp(got, want.data(), kPageBytes), 0) << k << " " << p;
        }
    engine->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, Mx51EngineJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
