// Helpers shared by the skip-scheme tests on the harness: an independent
// statement of the skip rule, random bad-block lists with fixed seeds,
// case builders, the error a step raised, lookups in the job log and the
// console, the checks that a job laid the image out by the skip rule and
// read it back, and the seeded cases of the random invariant runs.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "OseSim.h"
#include "SchemeHarness.h"
#include "SimHost.h"
#include "TestSupport.h"

namespace skiptest {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

// Physical bad blocks of each lane's device.
using BadLists = std::array<std::vector<std::uint32_t>, 4>;

inline bool Contains(const std::vector<std::uint32_t>& v, std::uint32_t b)
{
    return std::find(v.begin(), v.end(), b) != v.end();
}

using testsupport::NthGoodFrom;

using schemetest::RandomBlocks;

inline std::vector<std::uint32_t> Sorted(std::vector<std::uint32_t> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

inline bool LogHas(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

inline bool ChangeMade(const std::vector<std::string>& changes, const std::string& change)
{
    return std::find(changes.begin(), changes.end(), change) != changes.end();
}

using testsupport::ConsoleHas;

inline std::size_t ConsoleCount(const std::string& line)
{
    const auto lines = ose_sim::ConsoleLines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

using schemetest::MakeCase;
using testsupport::HostErrorOf;

// The case builder of a test file about one scheme:
//   constexpr skiptest::CaseFor Case{kId};
//   Case("name", geometry, image blocks, bad blocks, lanes)
struct CaseFor {
    unsigned long id;
    SchemeCase operator()(std::string name, Geometry g, std::uint32_t imageBlocks, BadLists bad = {},
                          unsigned lanes = 0xF) const
    {
        return MakeCase(std::move(name), id, g, imageBlocks, std::move(bad), lanes);
    }
};

// Detection failed exactly the lane of `mask` (one report, with this
// job-log line) and left the other lanes of the case in the job.
inline void ExpectOnlyLaneFailed(SchemeHarness& h, unsigned mask, const std::string& line)
{
    EXPECT_EQ(h.Host().LanesInJob(), h.Case().lanes & ~mask) << h.Case().name;
    EXPECT_TRUE(LogHas(h.Host().JobLog(), line)) << h.Case().name << ": " << line;
    ASSERT_EQ(h.Host().FailReports().size(), 1u) << h.Case().name;
    EXPECT_EQ(h.Host().FailReports()[0].mask, mask) << h.Case().name;
}

// The first `blocks` image blocks read back as the image holds them.
inline bool ReadBackMatchesImage(SchemeHarness& h, std::uint64_t blocks)
{
    const auto bytes = static_cast<std::ptrdiff_t>(blocks * h.Case().geo.BlockBytes());
    if (bytes > static_cast<std::ptrdiff_t>(h.ReadBack().size())) return false;
    return std::equal(h.ReadBack().begin(), h.ReadBack().begin() + bytes, h.Host().Image().begin());
}

// Every socket still in the job holds logical block k on its k-th good
// block (from `from`) for k below `offered`, with the image's bytes on the
// pages it was given; sockets out of the job hold nothing.
inline void ExpectSkipLayout(SchemeHarness& h, std::uint32_t offered, std::uint32_t from = 0)
{
    const SchemeCase& c = h.Case();
    for (int lane = 0; lane < 4; ++lane) {
        const bool inJob = (h.Host().LanesInJob() >> lane) & 1;
        for (std::uint32_t k = 0; k < offered; ++k) {
            const std::int64_t at = h.ProgrammedAt(lane, k);
            if (!inJob) {
                EXPECT_EQ(at, -1) << c.name << " lane " << lane << " left the job";
                continue;
            }
            ASSERT_EQ(at, NthGoodFrom(c.bad[lane], from, k)) << c.name << " lane " << lane << " logical " << k;
            const auto& blk = h.Device(lane).blocks.at(static_cast<std::uint32_t>(at));
            for (const auto& [page, bytes] : blk.pages)
                ASSERT_EQ(bytes, h.ImagePage(k, page))
                    << c.name << " lane " << lane << " logical " << k << " page " << page;
        }
    }
}

// The lanes a case's detection must leave in the job under the base check
// (no block 0, at most the maximum listed).
inline unsigned LanesLeftByBaseCheck(const SchemeCase& c)
{
    unsigned left = 0;
    for (int lane = 0; lane < 4; ++lane) {
        if (!(c.lanes & (1u << lane))) continue;
        const auto& bad = c.bad[lane];
        if (bad.size() > c.geo.blk_bad_max || Contains(bad, 0)) continue;
        left |= 1u << lane;
    }
    return left;
}

// One run of a random invariant test: a scheme on a geometry with a seed
// (and, where the test needs one, an image size).
struct SeededCase {
    const char* label;   // the scheme, as the test names it
    unsigned long id;
    Geometry geo;
    unsigned seed;
    std::uint32_t img = 0;

    std::string Name() const { return std::string(label) + "_seed" + std::to_string(seed); }
};

inline void PrintTo(const SeededCase& c, std::ostream* os) { *os << c.Name(); }

inline std::string SeededCaseName(const ::testing::TestParamInfo<SeededCase>& i) { return i.param.Name(); }

struct SchemeLabel {
    unsigned long id;
    const char* label;
};

// Every geometry with every scheme, `perPair` seeds each, seeds counting
// up from firstSeed in that order; img(g) gives the image size.
inline std::vector<SeededCase> SeededCases(std::initializer_list<Geometry> geos,
                                           std::initializer_list<SchemeLabel> schemes, unsigned firstSeed,
                                           unsigned perPair = 1,
                                           const std::function<std::uint32_t(const Geometry&)>& img = {})
{
    std::vector<SeededCase> v;
    unsigned seed = firstSeed;
    for (const Geometry& g : geos)
        for (const SchemeLabel& s : schemes)
            for (unsigned i = 0; i < perPair; ++i) v.push_back({s.label, s.id, g, seed++, img ? img(g) : 0});
    return v;
}

}  // namespace skiptest
