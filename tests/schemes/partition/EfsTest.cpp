// The Qualcomm EFS schemes through the scheme harness: the code partition
// skip-mapped from block 0, the gap switched out of programming with one
// commit, the file system moved to the device FS start, the padding checks
// and the settings refused before anything is laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PartitionTestUtil.h"
#include "QualcommEfsBase.h"

namespace {

using namespace parttest;

constexpr unsigned long kEfs = 0x9;
constexpr unsigned long kEfs6280 = 0x38;
constexpr unsigned long kSkipEfs = 0x2B;
constexpr const char* kSrc = "bbm\\QualcommEfsBase";

// The whole part's block count with tiny pages: the layout tests need
// image blocks past 1023, not their bytes.
Geometry Tiny(std::uint32_t blocks = 2048, std::uint32_t badMax = 40) { return Geometry{blocks, 2, 16, 2, 8, badMax}; }

Settings Efs(unsigned long code, unsigned long imageStart, unsigned long deviceStart)
{
    return {{"EFS: Boot/Code Partition Size", code},
            {"EFS: Image Start block", imageStart},
            {"EFS: Device Start block", deviceStart}};
}

std::string Label(unsigned long id) { return "0x" + std::to_string(id); }

TEST(Efs, DefaultsSwitchTheGapOutWithOneCommitAndMoveTheFileSystem)
{
    for (unsigned long id : {kEfs, kEfs6280, kSkipEfs}) {
        SchemeHarness h(PartCase("efs-defaults-" + Label(id), id, Tiny(), 1100, {}, {{{5, 1030}, {}, {}, {}}}));
        h.Construct();
        h.Initialize();
        EXPECT_EQ(static_cast<QualcommEfsBase&>(*h.Scheme()).PaddingBlocks(), 123u) << id;
        EXPECT_EQ(Unselected(h.Host(), 2048), Blocks(900, 1022)) << id;
        EXPECT_EQ(h.Host().Commits(), 1u) << id;
        EXPECT_FALSE(h.Detect()) << id;
        const std::pair<std::uint32_t, unsigned long> want[] = {{4, 4},       {5, 6},       {899, 900},
                                                               {1023, 1023}, {1029, 1029}, {1030, 1031}};
        for (auto [k, p] : want) EXPECT_EQ(h.Translate(k)[0], p) << id << " logical " << k;
        EXPECT_EQ(h.Translate(5)[1], 5u) << id;
        schemetest::ExpectClean(h);
    }
}

struct PaddingCase {
    const char* name;
    unsigned long id;
    std::vector<std::uint32_t> bad;   // lane 1's
    const char* line;                 // nullptr: the lane passes
};

class EfsPadding : public ::testing::TestWithParam<PaddingCase> {};

std::vector<std::uint32_t> Spread(std::uint32_t from, std::uint32_t count)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < count; ++i) v.push_back(from + 2 * i);
    return v;
}

// Code size 1000, both FS starts 1010: ten padding blocks.
TEST_P(EfsPadding, FailsTheLaneExactlyWhenItsBadBlocksExceedThePadding)
{
    const PaddingCase& pc = GetParam();
    SchemeHarness h(PartCase(pc.name, pc.id, Tiny(), 1100, Efs(1000, 1010, 1010), {{{}, pc.bad, {}, {}}}));
    h.Construct();
    h.Initialize();
    EXPECT_FALSE(h.Detect());
    if (pc.line) {
        skiptest::ExpectOnlyLaneFailed(h, 0x2, pc.line);
        const auto& f = h.Host().FailReports()[0];
        EXPECT_EQ(f.op, 6);
        EXPECT_EQ(f.address, 0u);
        EXPECT_EQ(f.value, 1u);
    } else {
        EXPECT_TRUE(h.Host().FailReports().empty()) << pc.name;
        EXPECT_EQ(h.Host().LanesInJob(), 0xFu);
    }
    schemetest::ExpectClean(h);
}

const char* const kPadding10 =
    "There are too many bad blocks before the FS start on the device need:10 blocks of padding on DUT3 \n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EfsPadding,
    ::testing::Values(PaddingCase{"efs_11_below", kEfs, Spread(1, 11), kPadding10},
                      PaddingCase{"efs_10_below", kEfs, Spread(1, 10), nullptr},
                      PaddingCase{"efs_11_above", kEfs, Spread(1011, 11), nullptr},
                      PaddingCase{"e6280_11_above", kEfs6280, Spread(1011, 11),
                                  "Reserved block array too small, need:11 blocks on DUT3 \n"},
                      PaddingCase{"e6280_10_anywhere", kEfs6280, {3, 5, 7, 9, 11, 1011, 1013, 1015, 1017, 1019},
                                  nullptr},
                      PaddingCase{"skip_11_below", kSkipEfs, Spread(1, 11), kPadding10},
                      PaddingCase{"skip_11_above", kSkipEfs, Spread(1011, 11), nullptr},
                      // Block 1010 itself counts against the padding.
                      PaddingCase{"skip_10_below_and_1010", kSkipEfs,
                                  {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 1010}, kPadding10}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Efs, BadDeviceFsStartFailsOnlyTheMsm6100Scheme)
{
    const BadLists bad = {{{1023}, {}, {}, {}}};
    {
        SchemeHarness h(PartCase("efs-fs-start-bad", kEfs, Tiny(), 1100, {}, bad));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        skiptest::ExpectOnlyLaneFailed(h, 0x1, "Device FS Start block is bad on DUT 4.");
        schemetest::ExpectClean(h);
    }
    for (unsigned long id : {kSkipEfs, kEfs6280}) {
        SchemeHarness h(PartCase("efs-fs-start-bad-" + Label(id), id, Tiny(), 1100, {}, bad));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        EXPECT_TRUE(h.Host().FailReports().empty()) << id;
        EXPECT_EQ(h.Translate(1023)[0], 1024u) << id;
        schemetest::ExpectClean(h);
    }
}

TEST(Efs, GapIsUnmappedOrSkipMappedUpToTheDeviceFsStart)
{
    // Code size 10, image FS start 15, device FS start 18, lane 0's bad
    // blocks 2 to 5.
    const BadLists bad = {{{2, 3, 4, 5}, {}, {}, {}}};
    {
        SchemeHarness h(PartCase("efs-gap", kEfs, Tiny(), 20, Efs(10, 15, 18), bad));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        EXPECT_EQ(h.Translate(9)[0], 13u);
        EXPECT_EQ(h.Translate(15)[0], 18u);
        for (std::uint32_t k = 10; k <= 14; ++k) EXPECT_EQ(h.Translate(k)[0], kUnused) << k;
        EXPECT_EQ(h.Host().Commits(), 1u);
        schemetest::ExpectClean(h);
    }
    SchemeHarness h(PartCase("skip-efs-gap", kSkipEfs, Tiny(), 20, Efs(10, 15, 18), bad));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 20), Blocks(10, 14));
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(9)[0], 13u);
    EXPECT_EQ(h.Translate(15)[0], 18u);
    for (std::uint32_t k = 10; k <= 13; ++k) EXPECT_EQ(h.Translate(k)[0], k + 4) << k;
    EXPECT_EQ(h.Translate(14)[0], kUnused);
    // Lane 1 has room for the whole gap below block 18.
    EXPECT_EQ(h.Translate(14)[1], 14u);
    // Erase entry 14 switched off and committed (the initial gap commit
    // plus this one).
    EXPECT_FALSE(h.Host().IsSelected(0, 14));
    EXPECT_TRUE(h.Host().IsSelected(0, 13));
    EXPECT_TRUE(skiptest::ChangeMade(h.Host().SelectionChanges(), "map 0 block 14 out"));
    EXPECT_EQ(h.Host().Commits(), 2u);
    schemetest::ExpectClean(h);
}

TEST(Efs, SettingsThatCannotBeLaidOutAreRefused)
{
    const InitErrorCase cases[] = {
        {"image-above-device", kEfs, Efs(10, 19, 18), "Device FS start is less than the Image FS start."},
        {"skip-image-above-device", kSkipEfs, Efs(10, 19, 18), "Device FS start is less than the Image FS start."},
        // Padding would wrap and the code run into the file system.
        {"code-above-device-start", kEfs, Efs(20, 15, 18), "Unexpected setting for EFS: Boot/Code Partition Size"},
        {"skip-code-above-device-start", kSkipEfs, Efs(20, 15, 18),
         "Unexpected setting for EFS: Boot/Code Partition Size"},
        // No file system would be left on the device.
        {"device-start-at-end", kEfs6280, Efs(10, 15, 2048), "Unexpected setting for EFS: Device Start block"},
        {"device-start-past-end", kEfs, Efs(10, 15, 5000), "Unexpected setting for EFS: Device Start block"},
    };
    for (const auto& ec : cases) ExpectInitError(ec, kSrc);
}

TEST(Efs, ImageFsStartEqualToDeviceFsStartIsAccepted)
{
    SchemeHarness h(PartCase("efs-equal", kEfs, Tiny(), 30, Efs(10, 18, 18)));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(Unselected(h.Host(), 30), Blocks(10, 17));
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(18)[0], 18u);
    schemetest::ExpectClean(h);
}

TEST(Efs, ImageFsStartZeroHasNoFallbackEntry)
{
    // Nothing is switched out, and a block the scheme does not offer finds
    // no block instead of the entry before block 0.
    SchemeHarness h(PartCase("efs-image-start-0", kEfs, Tiny(64, 4), 10, Efs(0, 0, 5)));
    h.Construct();
    h.Initialize();
    EXPECT_EQ(h.Host().Commits(), 0u);
    EXPECT_FALSE(h.Detect());
    EXPECT_EQ(h.Translate(0)[0], 5u);
    EXPECT_EQ(h.Translate(10), (std::array<unsigned long, 4>{kUnused, kUnused, kUnused, kUnused}));
    schemetest::ExpectClean(h);
}

TEST(Efs, FileSystemPastTheDeviceIsError40)
{
    // 50 file-system blocks from device block 30 on a 64-block device.
    for (unsigned long id : {kEfs, kSkipEfs}) {
        SchemeHarness h(PartCase("efs-past-end-" + Label(id), id, Tiny(64, 4), 60, Efs(10, 10, 30)));
        h.Construct();
        h.Initialize();
        EXPECT_FALSE(h.Detect());
        EXPECT_EQ(h.Translate(43)[0], 63u);
        const sim::HostError e = skiptest::HostErrorOf([&] { h.Translate(44); });
        EXPECT_EQ(e.code, 40) << id;
        EXPECT_FALSE(e.hasText) << id;
        schemetest::ExpectClean(h);
    }
}

// Whole harness jobs: code from block 0, nothing of the gap programmed,
// the file system from the device FS start, verify clean, read back.
TEST(Efs, JobsProgramVerifyAndReadTheLayout)
{
    const BadLists bad = {{{3}, {20}, {}, {11, 12}}};
    for (unsigned long id : {kEfs, kEfs6280, kSkipEfs}) {
        SchemeHarness h(PartCase("efs-job-" + Label(id), id, Geometry::ThisPart(64, 4), 30, Efs(10, 14, 16), bad));
        h.Run();
        EXPECT_EQ(h.Verify(), 0u) << id;
        for (int lane = 0; lane < 4; ++lane)
            for (std::uint32_t k = 0; k < 30; ++k) {
                std::int64_t want = -1;
                if (k < 10) want = skiptest::NthGoodFrom(bad[lane], 0, k);
                if (k >= 14) want = skiptest::NthGoodFrom(bad[lane], 16, k - 14);
                EXPECT_EQ(h.ProgrammedAt(lane, k), want) << id << " lane " << lane << " logical " << k;
            }
        const auto& img = h.Host().Image();
        const auto blockBytes = static_cast<std::ptrdiff_t>(h.Case().geo.BlockBytes());
        for (std::uint32_t k : {0u, 9u, 14u, 29u})
            EXPECT_TRUE(std::equal(img.begin() + k * blockBytes, img.begin() + (k + 1) * blockBytes,
                                   h.ReadBack().begin() + k * blockBytes))
                << id << " logical " << k;
        schemetest::ExpectClean(h);
    }
}

}  // namespace
