// The conformance sweep of one scheme: whole jobs through the harness on
// each test geometry with random bad blocks per lane (seeded, so every case
// can be run again from the seed in its label), checking the harness's
// invariants. A scheme may refuse a geometry, but only by raising the
// host's error while it is built or initialised, or later the error of an
// unsupported page or spare layout (552).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ConformanceRows.h"

namespace conformance {

struct SweepGeometry {
    const char* label;
    schemetest::Geometry geo;
    std::uint32_t imageBlocks;
};
// This part, 2048 + 64, 512 + 16 and a 16-bit bus, each with few blocks.
const std::vector<SweepGeometry>& SweepGeometries();

struct SweepOutcome {
    std::vector<std::string> failures;   // each labelled with its case
    std::vector<std::string> refusals;   // geometries refused, with the error
    unsigned accepted = 0;               // cases run through
};

// Seeds per geometry: NANDALG_SWEEP_SEEDS from the environment, else the
// build's default.
unsigned SweepSeeds();

// The seed of one case, from the scheme, the geometry and the run.
std::uint32_t CaseSeed(unsigned long id, std::size_t geometry, unsigned run);

// The case of one seed: random bad blocks per lane (now and then block 0 or
// one block more than the maximum, so sockets leave the job), random lanes
// and windows, the row's settings.
schemetest::SchemeCase SweepCase(unsigned long id, const Row& row, const SweepGeometry& g, std::uint32_t seed);

// Runs `seeds` cases of scheme `id` on every geometry.
SweepOutcome SweepScheme(unsigned long id, const Row& row, unsigned seeds);

// The row of a scheme, or null; more than one row for an ID is counted.
const Row* FindRow(unsigned long id, int* rowsFound = nullptr);

}  // namespace conformance
