// Helpers of the partition-scheme tests: partition tables as host settings
// (QMP in blocks, SMP in pages), the layout a table must give worked out
// here from the bad-block lists alone, the selection the host ends with,
// and random valid tables with fixed seeds.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SchemeHarness.h"
#include "SkipTestUtil.h"

namespace parttest {

using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;
using skiptest::BadLists;

constexpr unsigned long kQmp = 0x1A;
constexpr unsigned long kSmp = 0x42;
constexpr unsigned long kSmpOmap = 0x78;
constexpr unsigned long kSmpNoOmap = 0x95;
constexpr unsigned long kSmpV21 = 0xD7;
constexpr unsigned long kGeneric = 0x74;
constexpr unsigned long kXLoader = 0x72;
constexpr unsigned long kNfc = 0x81;
constexpr unsigned long kUnused = 0xFFFFFFFFul;

// The SMP family: bounds in pages, the partition count from a setting.
inline bool InPagesFamily(unsigned long id)
{
    return id == kSmp || id == kSmpV21 || id == kSmpOmap || id == kSmpNoOmap;
}

// One partition in blocks: Start..End, Length data blocks.
struct Part {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t length;
};

using Settings = std::vector<std::pair<std::string, unsigned long>>;

inline std::string Name(const char* prefix, std::size_t n, const char* field)
{
    return std::string(prefix) + " " + std::to_string(n + 1) + " " + field;
}

// The 48 "QMP Partition n" settings: the parts given, then unused entries.
inline Settings QmpSettings(const std::vector<Part>& parts)
{
    Settings s;
    for (std::size_t n = 0; n < 16; ++n) {
        const bool used = n < parts.size();
        s.push_back({Name("QMP Partition", n, "Start"), used ? parts[n].start : kUnused});
        s.push_back({Name("QMP Partition", n, "End"), used ? parts[n].end : kUnused});
        s.push_back({Name("QMP Partition", n, "Length"), used ? parts[n].length : 0});
    }
    return s;
}

// One SMP partition in pages, as the user gives it.
struct PagePart {
    unsigned long start;
    unsigned long end;
    unsigned long length;
};

inline Settings SmpSettings(const std::vector<PagePart>& parts)
{
    Settings s{{"SMP Partition Number", parts.size()}};
    for (std::size_t n = 0; n < parts.size(); ++n) {
        s.push_back({Name("SMP Partition", n, "Start"), parts[n].start});
        s.push_back({Name("SMP Partition", n, "End"), parts[n].end});
        s.push_back({Name("SMP Partition", n, "Length"), parts[n].length});
    }
    return s;
}

// Whole blocks as SMP pages: first page, last page, all pages of the data.
inline PagePart InPages(const Part& p, std::uint32_t pagesPerBlock)
{
    return {static_cast<unsigned long>(p.start) * pagesPerBlock,
            static_cast<unsigned long>(p.end) * pagesPerBlock + pagesPerBlock - 1,
            static_cast<unsigned long>(p.length) * pagesPerBlock};
}

inline SchemeCase PartCase(std::string name, unsigned long id, Geometry g, std::uint32_t imageBlocks, Settings settings,
                           BadLists bad = {}, unsigned lanes = 0xF)
{
    SchemeCase c = schemetest::MakeCase(std::move(name), id, g, imageBlocks, std::move(bad), lanes);
    c.settings = std::move(settings);
    return c;
}

// Bad blocks of one lane inside a partition.
inline std::uint32_t BadInside(const std::vector<std::uint32_t>& bad, const Part& p)
{
    return static_cast<std::uint32_t>(
        std::count_if(bad.begin(), bad.end(), [&](std::uint32_t b) { return p.start <= b && b <= p.end; }));
}

// True when a lane has more bad blocks in some partition than its reserve.
inline bool LaneShort(const std::vector<std::uint32_t>& bad, const std::vector<Part>& parts)
{
    for (const Part& p : parts)
        if (BadInside(bad, p) > p.end - p.start + 1 - p.length) return true;
    return false;
}

// The blocks below devBlocks that the host ends up holding unselected in map 1.
inline std::vector<std::uint32_t> Unselected(sim::SimHost& host, std::uint32_t devBlocks)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = 0; b < devBlocks; ++b)
        if (!host.IsSelected(1, b)) out.push_back(b);
    return out;
}

// Blocks lo..hi (inclusive), ascending.
inline std::vector<std::uint32_t> Blocks(std::uint32_t lo, std::uint32_t hi)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t b = lo; b <= hi; ++b) v.push_back(b);
    return v;
}

inline std::vector<std::uint32_t> Join(std::vector<std::vector<std::uint32_t>> parts)
{
    std::vector<std::uint32_t> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    std::sort(v.begin(), v.end());
    return v;
}

// The selection changes "map 1 block b out" for b = hi down to lo.
inline std::vector<std::string> OutDownFrom(std::uint32_t hi, std::uint32_t lo)
{
    std::vector<std::string> v;
    for (std::uint32_t b = hi + 1; b-- > lo;) v.push_back("map 1 block " + std::to_string(b) + " out");
    return v;
}

// Up to `most` ascending, disjoint partitions over devBlocks blocks, each
// with a random reserve; block 0 stays outside so a bad block 0 cannot
// fall into one.
inline std::vector<Part> RandomTable(std::mt19937& rng, std::uint32_t devBlocks, std::uint32_t most)
{
    std::vector<Part> parts;
    std::uint32_t at = 1;
    const std::uint32_t count = 1 + rng() % most;
    for (std::uint32_t n = 0; n < count && at + 2 < devBlocks; ++n) {
        const std::uint32_t room = devBlocks - at;
        const std::uint32_t start = at + rng() % std::max<std::uint32_t>(room / 8, 1);
        const std::uint32_t maxSize = std::min<std::uint32_t>(devBlocks - start, devBlocks / (count + 1) + 2);
        const std::uint32_t size = 1 + rng() % maxSize;
        const std::uint32_t length = rng() % (size + 1);
        parts.push_back({start, start + size - 1, length});
        at = start + size;
    }
    return parts;
}

// Every lane in the job holds each partition's data block k on the
// (k - Start)-th good block from Start, with the image's pages (or the
// pages `pageOf` names); every other logical block is programmed nowhere.
template <class PageOf>
void ExpectPartitionLayout(SchemeHarness& h, const std::vector<Part>& parts, PageOf&& pageOf)
{
    const SchemeCase& c = h.Case();
    for (int lane = 0; lane < 4; ++lane) {
        const bool inJob = (h.Host().LanesInJob() >> lane) & 1;
        std::vector<bool> data(c.geo.dev_blocks, false);
        for (const Part& p : parts)
            for (std::uint32_t k = p.start; k < p.start + p.length; ++k) {
                data[k] = true;
                const std::int64_t at = h.ProgrammedAt(lane, k);
                if (!inJob) {
                    EXPECT_EQ(at, -1) << c.name << " lane " << lane << " left the job";
                    continue;
                }
                ASSERT_EQ(at, skiptest::NthGoodFrom(c.bad[lane], p.start, k - p.start))
                    << c.name << " lane " << lane << " logical " << k;
                const auto& blk = h.Device(lane).blocks.at(static_cast<std::uint32_t>(at));
                ASSERT_EQ(blk.pages.size(), c.geo.pages_per_blk) << c.name << " lane " << lane << " logical " << k;
                for (const auto& [page, bytes] : blk.pages)
                    ASSERT_EQ(bytes, pageOf(k, page))
                        << c.name << " lane " << lane << " logical " << k << " page " << page;
            }
        for (std::uint32_t k = 0; k < c.geo.dev_blocks; ++k) {
            if (data[k]) continue;
            EXPECT_EQ(h.ProgrammedAt(lane, k), -1) << c.name << " lane " << lane << " logical " << k;
        }
    }
}

inline void ExpectPartitionLayout(SchemeHarness& h, const std::vector<Part>& parts)
{
    ExpectPartitionLayout(h, parts, [&](std::uint32_t k, std::uint32_t page) { return h.ImagePage(k, page); });
}

// The error Initialize raised, with no selection change made before it.
inline sim::HostError InitializeError(SchemeHarness& h)
{
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_TRUE(h.Host().SelectionChanges().empty()) << h.Case().name;
    EXPECT_EQ(h.Host().Commits(), 0u) << h.Case().name;
    return e;
}

// Settings Initialize must refuse with 553 and this text.
struct InitErrorCase {
    const char* name;
    unsigned long id;
    Settings settings;
    const char* text;
};

// The case on this part raises its error before any selection change,
// from the unit `file` where one is given, and leaves nothing behind.
inline void ExpectInitError(const InitErrorCase& ec, const char* file = nullptr)
{
    SchemeHarness h(PartCase(ec.name, ec.id, Geometry::ThisPart(2048), 0, ec.settings));
    h.Host().SetWorkSpaceSize(h.Case().geo.BlockBytes());
    const sim::HostError e = InitializeError(h);
    EXPECT_EQ(e.code, 553) << ec.name;
    EXPECT_EQ(e.text, ec.text) << ec.name;
    if (file) {
        EXPECT_EQ(e.file, file) << ec.name;
    }
    schemetest::ExpectClean(h);
}

}  // namespace parttest
