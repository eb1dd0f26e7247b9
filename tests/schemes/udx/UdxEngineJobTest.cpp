// "UDX File System for KITV5C" through the real engine: the scheme's mark
// codes name the low bytes of spare words 0, 1 and 5, combined so that a
// block reads bad only when all three carry the mark; the image is laid
// around the blocks found.
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

constexpr unsigned long kUdx = 0x92;
constexpr std::uint32_t kPages = 8;
constexpr std::uint32_t kImageBlocks = 14;

class UdxJob : public SchemeJobTest, public ::testing::WithParamInterface<JobPath> {};

TEST_P(UdxJob, BadOnlyWithMarksInWords0_1And5)
{
    Devices(kJobBlocks, kPages, 4);
    for (std::uint32_t word : {0u, 1u, 5u}) {
        Dev(1).MarkFactoryBad(3, 0, kMarkColumn + word);
        Dev(2).MarkFactoryBad(7, 0, kMarkColumn + word);
    }
    // Words 0 and 1 without 5, and word 3 alone, do not make a block bad.
    Dev(3).MarkFactoryBad(4, 0, kMarkColumn);
    Dev(3).MarkFactoryBad(4, 0, kMarkColumn + 1);
    Dev(0).MarkFactoryBad(6, 0, kMarkColumn + 3);
    m_bad = {{{}, {3}, {7}, {}}};
    UsePath(GetParam().path);
    MakeImage(kImageBlocks);
    // The image's pages carry no marks in the words the array names.
    for (std::uint32_t k = 0; k < kImageBlocks; ++k)
        for (std::uint32_t p = 0; p < 2; ++p)
            for (std::uint32_t word : {1u, 5u})
                m_image[(static_cast<std::size_t>(k) * kPages + p) * kPageBytes + kMarkColumn + word] = 0xFF;
    host.SetImage(m_image, kPageBytes, kPages);
    StartJob(kUdx);
    ASSERT_TRUE(engine);
    // Marks that do not count go with the erase of their (good) blocks.
    EXPECT_EQ(engine->Erase(), 0);
    ProgramAndVerify(kImageBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) ExpectLayout(lane, kImageBlocks);
    engine->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Paths, UdxJob, ::testing::ValuesIn(kJobPaths), JobPathName);

}  // namespace
}  // namespace enginetest
