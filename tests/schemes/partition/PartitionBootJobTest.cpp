// Whole jobs through the engine on four simulated sockets for the partition
// schemes with boot areas (the EFS layouts, Ostravel, the mixed styles, the pair skip with table pages), on the CPU and the
// state-machine paths: each data block lands where the layout puts it,
// the switched-out blocks stay erased, verify and read pass.
#include <functional>

#include "PartitionTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

// Physical block of logical k on a lane, or -1 for a block not programmed.
using Layout = std::function<std::int64_t(const std::vector<std::uint32_t>& bad, std::uint32_t k)>;

struct BootJob {
    unsigned long id;
    const char* name;
    parttest::Settings settings;
    std::uint32_t imageBlocks;
    Layout layout;
    std::uint32_t maxBad = 4;
    // A logical block whose page 0 is the scheme's own page, not the image's.
    std::int64_t ownPage0 = -1;
    // Logical blocks ownFrom .. ownTo - 1 hold pages of the scheme's own.
    std::uint32_t ownFrom = 0;
    std::uint32_t ownTo = 0;

    std::uint32_t FirstImagePage(std::uint32_t k, std::uint32_t pages) const
    {
        if (ownFrom <= k && k < ownTo) return pages;
        return k == ownPage0 ? 1 : 0;
    }
};

struct JobCase {
    BootJob job;
    JobPath path;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.job.name << "_" << c.path.name; }

// Code 0..3, image gap 4..5, file system from image block 6 on device
// block 10.
const parttest::Settings kEfs = {
    {"EFS: Boot/Code Partition Size", 4}, {"EFS: Image Start block", 6}, {"EFS: Device Start block", 10}};

std::int64_t EfsLayout(const std::vector<std::uint32_t>& bad, std::uint32_t k)
{
    if (k < 4) return testsupport::NthGoodFrom(bad, 0, k);
    if (k < 6) return -1;
    return testsupport::NthGoodFrom(bad, 10, k - 6);
}

// Boot code 0..7 (reserve 6, 7), tokens 8..15 (reserve 14, 15), OS 16 up.
const parttest::Settings kOstravel = {{"JVP: BootCode Parition MaxBB", 2},
                                      {"JVP: Tokens Parition MaxBB", 2},
                                      {"JVP: Tokens Parition Physical Block starts", 8},
                                      {"JVP: OS Image Parition Physical Block starts", 16}};

std::int64_t OstravelLayout(const std::vector<std::uint32_t>& bad, std::uint32_t k)
{
    if (k < 6) return testsupport::NthGoodFrom(bad, 0, k);
    if (k < 8) return -1;
    if (k < 14) return testsupport::NthGoodFrom(bad, 8, k - 8);
    if (k < 16) return -1;
    return testsupport::NthGoodFrom(bad, 16, k - 16);
}

class PartitionBootJob : public SchemeJobTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(PartitionBootJob, DataWhereTheLayoutPutsIt)
{
    const JobCase& jc = GetParam();
    const BootJob& job = jc.job;
    FourSockets({{{2}, {11, 12}, {}, {6, 15, 20}}}, jc.path.path, kJobBlocks, kJobPages, job.maxBad);
    MakeImage(job.imageBlocks);
    for (const auto& [name, value] : job.settings) host.SetSetting(name, value);
    // Room for the pages schemes build in the host's work space.
    host.SetWorkSpaceSize(8 * kPageBytes);
    StartJob(job.id);
    ProgramAndVerify(job.imageBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        const auto& bad = m_bad[static_cast<std::size_t>(lane)];
        std::vector<bool> holds(kJobBlocks, false);
        for (std::uint32_t k = 0; k < job.imageBlocks; ++k) {
            const std::int64_t phys = job.layout(bad, k);
            if (phys < 0) continue;
            for (std::uint32_t p = job.FirstImagePage(k, m_pages); p < m_pages; ++p)
                EXPECT_TRUE(PageHolds(lane, Row(static_cast<std::uint32_t>(phys), p), ImagePage(k, p)))
                    << "lane " << lane << " logical " << k << " page " << p;
            holds[static_cast<std::size_t>(phys)] = true;
        }
        for (std::uint32_t b = 0; b < kJobBlocks; ++b) {
            if (holds[b] || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b << " must stay erased";
        }
    }
    // The host's read operation: no longer programming.
    host.SetCurrentOp(6);
    const std::vector<std::uint8_t> read = ReadAll(job.imageBlocks);
    const auto& bad = m_bad[0];
    for (std::uint32_t k = 0; k < job.imageBlocks; ++k) {
        if (job.layout(bad, k) < 0) continue;
        for (std::uint32_t page = job.FirstImagePage(k, m_pages); page < m_pages; ++page)
            ASSERT_EQ(std::memcmp(WindowPage(read, k, page), ImagePage(k, page), kPageBytes), 0)
                << "logical " << k << " page " << page;
    }
    engine->PowerDown();
}

// A skip partition 0..9 with 8 data blocks, a one-to-one map partition
// 10..13 with one (its page 0 the map).
const parttest::Settings kMixed = {
    {"QMP Partition 1 Start", 0},  {"QMP Partition 1 End", 9},  {"QMP Partition 1 Length", 8},
    {"QMP Partition 2 Start", 10}, {"QMP Partition 2 End", 13}, {"QMP Partition 2 Length", 1},
    {"QMP Partition 2 Attribute", 0xFFFF0003}};

std::int64_t MixedLayout(const std::vector<std::uint32_t>& bad, std::uint32_t k)
{
    if (k < 8) return testsupport::NthGoodFrom(bad, 0, k);
    return k == 10 ? 10 : -1;
}

// Boot 0..3 on blocks 0..7, the file system's 10 blocks from block 8.
const parttest::Settings kCorvith = {{"Corvith FileSystem Partition Length", 10}};

std::int64_t CorvithLayout(const std::vector<std::uint32_t>& bad, std::uint32_t k)
{
    return k < 4 ? testsupport::NthGoodFrom(bad, 0, k) : testsupport::NthGoodFrom(bad, 8, k - 4);
}

// Table partition from block 2 (its blocks 2 .. 9 patched), ten blocks,
// six free blocks at the end; pairs of blocks skipped together.
const parttest::Settings kSpwt = {{"SPWT:Table Partition Start Block", 2},
                                  {"SPWT:Table Partition Block Number", 10},
                                  {"SPWT:Data Partition Start Block", 2},
                                  {"SPWT:Free Block Numer", 6}};

std::int64_t SpwtLayout(const std::vector<std::uint32_t>& bad, std::uint32_t k)
{
    if (k < 2) return -1;
    auto pairBad = [&](std::uint32_t j) {
        return std::find(bad.begin(), bad.end(), j) != bad.end() || std::find(bad.begin(), bad.end(), j + 1) != bad.end();
    };
    std::uint32_t j = 0;
    for (std::uint32_t pair = 0;; ++pair, j += 2) {
        while (pairBad(j)) j += 2;
        if (pair == k / 2) return j + k % 2;
    }
}

// The QMP table of the core's own job test: partition 1 blocks 0 .. 7 with
// 5 data blocks, partition 2 blocks 10 .. 17 with 6 (0xED also reads each
// partition's Attribute).
parttest::Settings QmpTable(bool attributes)
{
    parttest::Settings s = parttest::QmpSettings({{0, 7, 5}, {10, 17, 6}});
    for (std::size_t n = 0; attributes && n < 16; ++n) s.push_back({parttest::Name("QMP Partition", n, "Attribute"), 0});
    return s;
}

parttest::Settings EccBlTable()
{
    parttest::Settings s = QmpTable(false);
    s.push_back({"Check BB Marker In DataFile", 0});
    return s;
}

std::int64_t QmpLayout(const std::vector<std::uint32_t>& bad, std::uint32_t k)
{
    if (k < 5) return testsupport::NthGoodFrom(bad, 0, k);
    if (10 <= k && k < 16) return testsupport::NthGoodFrom(bad, 10, k - 10);
    return -1;
}

std::vector<JobCase> Cases()
{
    const BootJob jobs[] = {{0x9, "efs", kEfs, 16, EfsLayout},
                            {0x38, "efs6280", kEfs, 16, EfsLayout},
                            {0x2B, "skip_efs", kEfs, 16, EfsLayout},
                            // Reserves of four blocks in all, below the bad-block maximum:
                            // the highest block good everywhere lies above the 22 blocks
                            // offered, so the reserve blocks the read walk asks for have a
                            // destination.
                            {0x5D, "ostravel", kOstravel, 22, OstravelLayout, 6},
                            {0x9C, "mixed", kMixed, 14, MixedLayout, 4, 10},
                            {0xCB, "corvith", kCorvith, 14, CorvithLayout},
                            {0xB7, "spwt", kSpwt, 12, SpwtLayout, 4, -1, 2, 10},
                            // Block 0's pages 0 .. 3 are the socket's list and status pages.
                            {0xED, "gmrv", QmpTable(true), 24, QmpLayout, 4, -1, 0, 1},
                            // Its codes fill spare bytes the mark check would refuse in
                            // the image's data.
                            {0x105, "ecc_bl", EccBlTable(), 24, QmpLayout, 4, 0}};
    std::vector<JobCase> v;
    for (const BootJob& j : jobs)
        for (const JobPath& p : kJobPaths) v.push_back({j, p});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Schemes, PartitionBootJob, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<JobCase>& i) {
                             return std::string(i.param.job.name) + "_" + i.param.path.name;
                         });

}  // namespace
}  // namespace enginetest
