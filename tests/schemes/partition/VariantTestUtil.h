// Helpers of the partition-variant tests: v2.1 tables as host settings
// (numbered from 0, with the partition count and the data offset), what
// two schemes give for the same case (selection and every lane's map) to
// compare them, and mark arrays checked entry by entry.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "PartitionTestUtil.h"

namespace parttest {

constexpr unsigned long kQmp21 = 0x73;
constexpr unsigned long kQmp21Enhance = 0x10A;
constexpr unsigned long kSpBbm = 0xDB;
constexpr unsigned long kBrcm = 0xE7;
constexpr unsigned long kMarvell = 0x69;
constexpr unsigned long kInfinion = 0x88;
constexpr unsigned long kMlc = 0x99;
constexpr unsigned long kDunstow = 0xBE;
constexpr unsigned long kDunstowV2 = 0xDD;
constexpr unsigned long kXor = 0x56;
constexpr unsigned long kOmap = 0xD9;
constexpr unsigned long kZelcoria = 0xB6;
constexpr unsigned long kMixedEcc = 0x103;
constexpr unsigned long kIecc = 0x101;

// "QMP Max Partitions" = count, "QMP Data Offset" = offset words, then
// "QMP Partition 0 Start" ...: the parts given, unused entries after them.
inline Settings Qmp21Settings(const std::vector<Part>& parts, std::size_t count, unsigned long offsetWords = 0)
{
    Settings s{{"QMP Max Partitions", count}, {"QMP Data Offset", offsetWords}};
    for (std::size_t n = 0; n < count; ++n) {
        const bool used = n < parts.size();
        const std::string at = "QMP Partition " + std::to_string(n) + " ";
        s.push_back({at + "Start", used ? parts[n].start : kUnused});
        s.push_back({at + "End", used ? parts[n].end : kUnused});
        s.push_back({at + "Length", used ? parts[n].length : 0});
    }
    return s;
}

// Device words of `blocks` whole blocks, main and spare.
inline unsigned long BlockWords(const Geometry& g, std::uint32_t blocks)
{
    return static_cast<unsigned long>(g.page_words + g.spare_words) * g.pages_per_blk * blocks;
}

inline Settings Plus(Settings s, const Settings& more)
{
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

// What a scheme makes of a case: the blocks switched out and every lane's
// translation of every logical block, after detection.
struct Outcome {
    std::vector<std::uint32_t> unselected;
    std::vector<std::array<unsigned long, 4>> maps;
    unsigned lanesLeft = 0;
    std::vector<unsigned short> marks;  // the first markEntries codes offered
};

inline std::vector<unsigned short> Entries(const unsigned short* a, std::size_t n)
{
    return a ? std::vector<unsigned short>(a, a + n) : std::vector<unsigned short>{};
}

inline Outcome OutcomeOf(SchemeCase c, std::size_t markEntries = 0)
{
    SchemeHarness h(std::move(c));
    h.Construct();
    h.Initialize();
    h.Detect();
    Outcome o;
    o.unselected = Unselected(h.Host(), h.Case().geo.dev_blocks);
    for (std::uint32_t k = 0; k < h.Case().geo.dev_blocks; ++k) o.maps.push_back(h.Translate(k));
    o.lanesLeft = h.Host().LanesInJob();
    if (markEntries && h.Scheme()->HasSpecialBBmark()) o.marks = Entries(h.Scheme()->GetSpecialBBmark(), markEntries);
    schemetest::ExpectClean(h);
    return o;
}

inline void ExpectSameOutcome(const Outcome& a, const Outcome& b, const std::string& what)
{
    EXPECT_EQ(a.unselected, b.unselected) << what;
    EXPECT_EQ(a.lanesLeft, b.lanesLeft) << what;
    EXPECT_EQ(a.marks, b.marks) << what;
    ASSERT_EQ(a.maps.size(), b.maps.size()) << what;
    for (std::size_t k = 0; k < a.maps.size(); ++k) ASSERT_EQ(a.maps[k], b.maps[k]) << what << " logical " << k;
}

// An array of `entries` codes: these non-zero codes, the end code last.
using Codes = std::vector<std::pair<std::size_t, unsigned short>>;

inline std::vector<unsigned short> MarkArray(std::size_t entries, const Codes& codes, std::size_t end)
{
    std::vector<unsigned short> v(entries, 0);
    for (auto [i, code] : codes) v[i] = code;
    v[end] = 15;
    return v;
}

inline std::size_t CountLines(const std::vector<std::string>& log, const std::string& line)
{
    std::size_t n = 0;
    for (const auto& l : log) n += l == line;
    return n;
}

}  // namespace parttest
