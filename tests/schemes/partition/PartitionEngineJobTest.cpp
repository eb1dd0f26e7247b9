// Whole jobs through the engine on four simulated sockets, one per
// partition family (QMP 0x1a, SMP 0x42, generic 0x74, IECC 0x101), on the CPU and the
// state-machine paths: the scheme's selection and maps drive program,
// verify and read. Each partition's data land on its first good blocks,
// gap, reserve and outside blocks stay erased, and verify and read pass.
#include "PartitionTestUtil.h"
#include "SchemeJobTest.h"

namespace enginetest {
namespace {

using parttest::Part;

// Partition 1 blocks 0..7 with 5 data blocks, partition 2 blocks 10..17
// with 6; blocks 8, 9 and 18..23 lie outside.
const std::vector<Part> kParts = {{0, 7, 5}, {10, 17, 6}};

struct FamilyJob {
    unsigned long id;
    const char* name;
};

struct JobCase {
    FamilyJob family;
    JobPath path;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.family.name << "_" << c.path.name; }

class PartitionJob : public SchemeJobTest, public ::testing::WithParamInterface<JobCase> {
protected:
    void Settings(unsigned long id)
    {
        const parttest::Settings s = id == parttest::kSmp
                                         ? parttest::SmpSettings({parttest::InPages(kParts[0], kJobPages),
                                                                  parttest::InPages(kParts[1], kJobPages)})
                                         : parttest::QmpSettings(kParts);
        for (const auto& [name, value] : s) host.SetSetting(name, value);
    }
};

TEST_P(PartitionJob, DataOnEachPartitionsGoodBlocks)
{
    const JobCase& jc = GetParam();
    // Every lane's bad blocks fit the reserve of the partition they fall in.
    FourSockets({{{2}, {11, 12}, {}, {6, 15, 20}}}, jc.path.path);
    MakeImage(kJobBlocks);
    Settings(jc.family.id);
    StartJob(jc.family.id);
    // The windows cover every block the scheme offers.
    ProgramAndVerify(kJobBlocks);
    EXPECT_TRUE(host.FailReports().empty());
    for (int lane = 0; lane < 4; ++lane) {
        std::vector<bool> holds(kJobBlocks, false);
        for (const Part& p : kParts)
            for (std::uint32_t k = p.start; k < p.start + p.length; ++k) {
                const std::uint32_t phys = NthGood(lane, p.start, k - p.start);
                ExpectImageBlockAt(lane, k, phys);
                holds[phys] = true;
            }
        const auto& bad = m_bad[static_cast<std::size_t>(lane)];
        for (std::uint32_t b = 0; b < kJobBlocks; ++b) {
            if (holds[b] || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
            EXPECT_TRUE(BlockErased(lane, b)) << "lane " << lane << " block " << b << " must stay erased";
        }
    }
    // Read-back from the socket the engine reads: the data blocks as imaged.
    const std::vector<std::uint8_t> read = ReadAll(kJobBlocks);
    for (const Part& p : kParts)
        for (std::uint32_t k = p.start; k < p.start + p.length; ++k)
            for (std::uint32_t page = 0; page < m_pages; ++page)
                ASSERT_EQ(std::memcmp(WindowPage(read, k, page), ImagePage(k, page), kPageBytes), 0)
                    << "logical " << k << " page " << page;
    // Blocks no partition holds were given no destination.
    for (std::uint32_t k : {8u, 9u, 18u, 23u})
        EXPECT_TRUE(std::all_of(WindowPage(read, k, 0), WindowPage(read, k + 1, 0), [](auto b) { return b == 0; }))
            << k;
    engine->PowerDown();
}

std::vector<JobCase> Cases()
{
    std::vector<JobCase> v;
    for (FamilyJob f : {FamilyJob{parttest::kQmp, "qmp"}, FamilyJob{parttest::kSmp, "smp"},
                        FamilyJob{parttest::kGeneric, "generic"}, FamilyJob{0x101, "iecc"}})
        for (const JobPath& p : kJobPaths) v.push_back({f, p});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionJob, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<JobCase>& i) {
                             return std::string(i.param.family.name) + "_" + i.param.path.name;
                         });

}  // namespace
}  // namespace enginetest
