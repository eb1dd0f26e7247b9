// Helpers shared by the tests of the MLC, private-area, navigation,
// read-back and named skip schemes: errors the host raised, random cases
// with fixed seeds, and the check that a job laid the image out by the
// skip rule on every socket still in the job.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../skipcommon/SkipTestUtil.h"
#include "OseSim.h"
#include "SchemeHarness.h"
#include "SimHost.h"

namespace skipfamily {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

// The error fn raised through the host; a test failure when it raised none.
inline sim::HostError HostErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const sim::HostError& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return sim::HostError(0, 0, "", "", false);
}

inline bool ConsoleHas(const std::string& line)
{
    const auto lines = ose_sim::ConsoleLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline std::size_t ConsoleCount(const std::string& line)
{
    const auto lines = ose_sim::ConsoleLines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

inline SchemeCase MakeCase(std::string name, unsigned long id, Geometry g, std::uint32_t imageBlocks,
                           std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF,
                           std::uint32_t windowBlocks = 0)
{
    SchemeCase c;
    c.name = std::move(name);
    c.schemeId = id;
    c.geo = g;
    c.imageBlocks = imageBlocks;
    c.bad = std::move(bad);
    c.lanes = lanes;
    c.windowBlocks = windowBlocks;
    return c;
}

// The geometries the random invariant runs cover: this part, 2048 + 64,
// 512 + 16 and a 16-bit bus, each with an image somewhat smaller than the
// room the skip layout has.
struct RandomGeometry {
    const char* label;
    Geometry g;
    std::uint32_t img;
};
inline const RandomGeometry kRandomGeometries[] = {
    {"this_part", Geometry::ThisPart(32, 6), 8},
    {"large2k", Geometry::LargePage2k(40, 6), 24},
    {"small512", Geometry::SmallPage512(48, 8), 36},
    {"bus16", Geometry::Bus16(32, 6), 20},
};

// Random bad blocks per lane, at most the maximum on most lanes; now and
// then a lane with block 0 bad or one block too many, so sockets leave the
// job too. Windows of a random size.
inline SchemeCase RandomCase(const std::string& label, unsigned long id, Geometry g, std::uint32_t imageBlocks,
                             unsigned seed)
{
    std::mt19937 rng(seed);
    SchemeCase c = MakeCase(label + "_seed" + std::to_string(seed), id, g, imageBlocks);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<std::uint32_t> count(0, g.blk_bad_max);
    for (auto& lane : c.bad) {
        const int k = kind(rng);
        if (k == 0) {
            lane = skiptest::RandomBlocks(rng, 1, g.dev_blocks, g.blk_bad_max + 1);
        } else {
            lane = skiptest::RandomBlocks(rng, 1, g.dev_blocks, count(rng));
            if (k == 1) lane.push_back(0);
        }
    }
    c.lanes = std::uniform_int_distribution<unsigned>(1, 15)(rng);
    c.windowBlocks = std::uniform_int_distribution<std::uint32_t>(0, 5)(rng);
    return c;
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
            ASSERT_EQ(at, skiptest::NthGoodFrom(c.bad[lane], from, k))
                << c.name << " lane " << lane << " logical " << k;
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
        if (bad.size() > c.geo.blk_bad_max || skiptest::Contains(bad, 0)) continue;
        left |= 1u << lane;
    }
    return left;
}

}   // namespace skipfamily
