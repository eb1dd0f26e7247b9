// What the tests of the MLC, private-area, navigation, read-back and named
// skip schemes share beyond the skip-scheme helpers: the geometries of
// their random invariant runs and the random cases on them.
#pragma once
#include <random>
#include <string>

#include "../skipcommon/SkipTestUtil.h"

namespace skipfamily {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::ConsoleCount;
using skiptest::ConsoleHas;
using skiptest::ExpectSkipLayout;
using skiptest::HostErrorOf;
using skiptest::LanesLeftByBaseCheck;
using skiptest::MakeCase;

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

}   // namespace skipfamily
