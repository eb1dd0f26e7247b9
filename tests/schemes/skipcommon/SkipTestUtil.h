// Helpers for the skip-family scheme tests: an independent statement of the
// skip rule, random bad-block lists with fixed seeds and lookups in the
// host's job log.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace skiptest {

inline bool Contains(const std::vector<std::uint32_t>& v, std::uint32_t b)
{
    return std::find(v.begin(), v.end(), b) != v.end();
}

// The n-th block (from 0) at or after `from` that is not in bad.
inline std::uint32_t NthGoodFrom(const std::vector<std::uint32_t>& bad, std::uint32_t from, std::uint32_t n)
{
    for (std::uint32_t b = from;; ++b) {
        if (Contains(bad, b)) continue;
        if (n-- == 0) return b;
    }
}

// Up to `count` distinct random blocks in [lo, hi), in random order.
inline std::vector<std::uint32_t> RandomBlocks(std::mt19937& rng, std::uint32_t lo, std::uint32_t hi,
                                               std::uint32_t count)
{
    std::vector<std::uint32_t> out;
    std::uniform_int_distribution<std::uint32_t> pick(lo, hi - 1);
    for (std::uint32_t i = 0; i < count * 4 && out.size() < count; ++i) {
        const std::uint32_t b = pick(rng);
        if (!Contains(out, b)) out.push_back(b);
    }
    return out;
}

inline bool LogHas(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

inline bool ChangeMade(const std::vector<std::string>& changes, const std::string& change)
{
    return std::find(changes.begin(), changes.end(), change) != changes.end();
}

}  // namespace skiptest
