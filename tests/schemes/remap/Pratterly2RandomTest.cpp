// Random invariants of the Pratterly2 layouts: whole jobs on this part's
// page with random bad blocks per lane (fixed seeds), few pages a block;
// every lane still in the job must hold its management page, byte for
// byte, on the blocks logical 0 and 65 lie on.
#include <gtest/gtest.h>

#include <random>

#include "Pratterly2TestUtil.h"
#include "SkipTestUtil.h"

namespace {

using namespace pratterlytest;
using skiptest::BadLists;

struct RandomCase {
    const char* label;
    unsigned long id;
    std::uint32_t langs;
    std::uint32_t n;
    unsigned seed;
    std::string Name() const { return std::string(label) + "_seed" + std::to_string(seed); }
};

std::vector<RandomCase> Cases()
{
    std::vector<RandomCase> v;
    for (unsigned s = 1; s <= 3; ++s) {
        v.push_back({"p33", k0x33, 3, 2048, s});
        v.push_back({"p41_4", k0x41, 4, 2048, 10 + s});
        v.push_back({"p41_5_on_2560", k0x41, 5, 2560, 20 + s});
    }
    return v;
}

// The last blocks of every area that skips are erased in the image, as a
// layout keeps them spare for bad blocks; a clamp onto them then carries
// no data.
void EraseAreaTails(SchemeHarness& h, const RandomCase& rc, std::uint32_t spare)
{
    const std::uint32_t n = rc.n;
    const std::uint32_t r0 = rc.id == k0x33 ? n - 1524 : n - 398 * rc.langs;
    std::vector<std::uint32_t> ends = {64};
    if (rc.id == k0x33) ends.insert(ends.end(), {448, 512, r0 - 1, n - 1});
    else ends.insert(ends.end(), {384, 448, r0 - 1});
    for (std::uint32_t k = 0; k < rc.langs; ++k) ends.insert(ends.end(), {r0 + 398 * k + 67, r0 + 398 * k + 397});
    const std::size_t bb = static_cast<std::size_t>(h.Case().geo.BlockBytes());
    for (std::uint32_t e : ends)
        EditImage(h, e - spare + 1, e, [&](std::uint8_t* b, std::uint32_t) { std::memset(b, 0xFF, bb); });
}

class Pratterly2Random : public ::testing::TestWithParam<RandomCase> {};

TEST_P(Pratterly2Random, InvariantsAndPagesOnEveryLaneLeft)
{
    const RandomCase& rc = GetParam();
    std::mt19937 rng(rc.seed);
    constexpr std::uint32_t kSpare = 12;
    BadLists bad;
    for (auto& b : bad) b = schemetest::RandomBlocks(rng, 1, rc.n, rng() % kSpare);
    schemetest::SchemeCase c = skiptest::MakeCase(rc.Name(), rc.id, Part(rc.n, 1), rc.n, bad);
    if (rc.id == k0x41) c.settings.push_back({kLanguageCnt, rc.langs});
    SchemeHarness h(c);
    Prepare(h, rc.langs);
    EraseAreaTails(h, rc, kSpare);
    h.Run();
    const Geometry& g = h.Case().geo;
    for (int lane = 0; lane < 4; ++lane) {
        if (!((h.Host().LanesInJob() >> lane) & 1)) continue;
        const Bytes want = ExpectedPage(ExpectedEntries(rc.id, rc.n, rc.langs, Lane{bad[lane]}), g.PageBytes(),
                                        MainBlockBytes(g));
        for (std::uint32_t logical : {0u, 65u}) {
            const std::int64_t at = h.ProgrammedAt(lane, logical);
            ASSERT_GE(at, 0) << "lane " << lane << " logical " << logical;
            EXPECT_EQ(h.DevicePage(lane, static_cast<std::uint32_t>(at), 0), want) << "lane " << lane << " logical " << logical;
        }
    }
    EXPECT_EQ(h.Host().LanesInJob(), 0xFu) << "spare tails keep every lane";
    schemetest::ExpectClean(h);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Pratterly2Random, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<RandomCase>& i) { return i.param.Name(); });

}  // namespace
