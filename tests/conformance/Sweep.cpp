#include "Sweep.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "SimHost.h"

#ifndef NANDALG_SWEEP_SEEDS
#define NANDALG_SWEEP_SEEDS 8
#endif

namespace conformance {

namespace {

std::vector<FamilyRow>& Rows()
{
    static std::vector<FamilyRow> rows;
    return rows;
}

std::string Hex(unsigned long v)
{
    char b[24];
    std::snprintf(b, sizeof b, "0x%lX", v);
    return b;
}

}  // namespace

int AddRows(const char* family, std::vector<Row> rows)
{
    for (Row& r : rows) Rows().push_back({family, std::move(r)});
    return static_cast<int>(Rows().size());
}

const std::vector<FamilyRow>& AllRows() { return Rows(); }

const Row* FindRow(unsigned long id, int* rowsFound)
{
    const Row* found = nullptr;
    int n = 0;
    for (const FamilyRow& fr : Rows())
        if (fr.row.id == id) {
            if (!found) found = &fr.row;
            ++n;
        }
    if (rowsFound) *rowsFound = n;
    return found;
}

const std::vector<SweepGeometry>& SweepGeometries()
{
    using schemetest::Geometry;
    static const std::vector<SweepGeometry> g = {
        {"this_part", Geometry::ThisPart(24, 4), 8},
        {"large2k", Geometry::LargePage2k(40, 6), 16},
        {"small512", Geometry::SmallPage512(64, 8), 24},
        {"bus16", Geometry::Bus16(32, 6), 12},
    };
    return g;
}

unsigned SweepSeeds()
{
    if (const char* env = std::getenv("NANDALG_SWEEP_SEEDS")) {
        const long n = std::strtol(env, nullptr, 10);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return NANDALG_SWEEP_SEEDS;
}

std::uint32_t CaseSeed(unsigned long id, std::size_t geometry, unsigned run)
{
    return static_cast<std::uint32_t>(id * 7919u + geometry * 104729u + run * 15485863u + 1u);
}

schemetest::SchemeCase SweepCase(unsigned long id, const Row& row, const SweepGeometry& g, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    schemetest::SchemeCase c =
        schemetest::MakeCase(std::string(g.label) + " seed " + std::to_string(seed), id, g.geo, g.imageBlocks);
    c.settings = row.settings;
    const schemetest::Geometry& geo = c.geo;
    for (auto& lane : c.bad) {
        const unsigned kind = rng() % 10;
        const std::uint32_t n = kind == 0 ? geo.blk_bad_max + 1 : static_cast<std::uint32_t>(rng() % (geo.blk_bad_max + 1));
        lane = schemetest::RandomBlocks(rng, 1, geo.dev_blocks, n);
        if (kind == 1) lane.push_back(0);
    }
    c.lanes = 1 + rng() % 15;
    c.windowBlocks = static_cast<std::uint32_t>(rng() % 4);
    if (row.fit) row.fit(c);
    return c;
}

SweepOutcome SweepScheme(unsigned long id, const Row& row, unsigned seeds)
{
    SweepOutcome out;
    const auto& geos = SweepGeometries();
    for (std::size_t gi = 0; gi < geos.size(); ++gi) {
        for (unsigned run = 0; run < seeds; ++run) {
            const schemetest::SchemeCase c = SweepCase(id, row, geos[gi], CaseSeed(id, gi, run));
            const std::string label = "scheme " + Hex(id) + " " + c.name + ": ";
            // A geometry may be refused with any error while the scheme is
            // built or initialised, and later only with the error for an
            // unsupported page or spare layout (552): some schemes find out
            // at power-up or at their first page.
            bool built = false;
            try {
                schemetest::SchemeHarness h(c);
                if (row.prepare) row.prepare(h);
                h.Construct();
                h.Initialize();
                built = true;
                h.RunJob();
                for (const std::string& v : h.Finish()) out.failures.push_back(label + v);
                ++out.accepted;
            } catch (const sim::HostError& e) {
                const std::string error = "error " + std::to_string(e.code) + " \"" + e.text + "\" (" + e.file + " line " + std::to_string(e.line) + ")";
                if (built && e.code != 552) {
                    out.failures.push_back(label + error + " raised after initialisation");
                } else {
                    out.refusals.push_back(std::string(geos[gi].label) + ": " + error);
                    break;   // refused geometry: the other seeds would say the same
                }
            } catch (const std::exception& e) {
                out.failures.push_back(label + "harness: " + e.what());
            }
        }
    }
    return out;
}

}  // namespace conformance
