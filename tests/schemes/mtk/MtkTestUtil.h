// Helpers of the MTK scheme tests: the settings of a partition table, the
// placement table written into the image, and the layout and pages worked
// out here from the definitions (skip rule, regions, placement, page
// fields, spare codes through the bit-loop references).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "MtkReference.h"
#include "OseSim.h"
#include "TableTestUtil.h"
#include "TestSupport.h"

namespace mtktest {

using Bytes = std::vector<std::uint8_t>;
using schemetest::Geometry;
using schemetest::SchemeCase;
using schemetest::SchemeHarness;

constexpr unsigned long kMtk = 0x63;
constexpr unsigned long kFdm = 0x9d;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Partition {
    std::uint32_t start, size, code, flag, maxBlocks = 0;
};

// The scheme's own configuration, as a test states it.
struct Layout {
    std::vector<Partition> parts;   // partitions 1 ... n; the rest unused
    std::vector<std::uint32_t> placement;
    std::uint32_t version = 0;      // FDM 4.5
    std::uint32_t feature = 1;      // FDM 4.5

    int FsIndex() const
    {
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].code == 0) return static_cast<int>(i);
        return -1;
    }
    std::uint32_t S() const { return parts[static_cast<std::size_t>(FsIndex())].start; }
    std::uint32_t R() const { return parts[static_cast<std::size_t>(FsIndex())].size >> 8; }
    std::uint32_t L(bool fdm) const
    {
        const Partition& p = parts[static_cast<std::size_t>(FsIndex())];
        return fdm ? p.maxBlocks : p.flag;
    }
    std::uint32_t CodeParts() const { return static_cast<std::uint32_t>(FsIndex()); }
};

inline std::vector<std::pair<std::string, unsigned long>> Settings(const Layout& l, bool fdm)
{
    std::vector<std::pair<std::string, unsigned long>> s;
    for (int i = 0; i < 16; ++i) {
        const Partition p = static_cast<std::size_t>(i) < l.parts.size() ? l.parts[static_cast<std::size_t>(i)]
                                                                          : Partition{kNone, 0, 0, 0, 0};
        const std::string n = "MTK Partition " + std::to_string(i + 1) + " ";
        s.push_back({n + "Start", p.start});
        s.push_back({n + "Size", p.size});
        s.push_back({n + "CodeFlag", p.code});
        s.push_back({n + (fdm ? "MRFlag" : "MFlag"), p.flag});
        if (fdm) s.push_back({n + "Max blocks", p.maxBlocks});
    }
    if (fdm) {
        s.push_back({"Version", l.version});
        s.push_back({"Feature set", l.feature});
    }
    return s;
}

// A case of the scheme on a geometry: image blocks = device blocks, as the
// engine gives the scheme.
inline SchemeCase MakeMtkCase(const std::string& name, bool fdm, const Geometry& g, const Layout& l,
                              std::array<std::vector<std::uint32_t>, 4> bad = {}, unsigned lanes = 0xF)
{
    SchemeCase c = schemetest::MakeCase(name, fdm ? kFdm : kMtk, g, g.dev_blocks, std::move(bad), lanes);
    c.settings = Settings(l, fdm);
    return c;
}

// Writes the placement table into the image block after the pattern blocks.
inline void WritePlacement(SchemeHarness& h, const Layout& l, bool fdm)
{
    if (l.FsIndex() < 0 || l.parts[static_cast<std::size_t>(l.FsIndex())].start == kNone) return;
    Bytes image = h.Host().Image();
    const Geometry& g = h.Case().geo;
    const std::size_t at = static_cast<std::size_t>((l.S() + l.L(fdm) + l.R()) * g.BlockBytes());
    for (std::size_t k = 0; k < l.placement.size(); ++k)
        if (at + 4 * k + 4 <= image.size()) tabletest::SetLe32(image, at + 4 * k, l.placement[k]);
    h.Host().SetImage(std::move(image), g.PageBytes(), g.pages_per_blk);
}

// Small devices of this part's page or of 2 KB pages, few pages a block.
inline Geometry PartPage(std::uint32_t blocks, std::uint32_t badMax = 8) { return {blocks, 2, 4096, 224, 8, badMax}; }
inline Geometry Page2k(std::uint32_t blocks, std::uint32_t badMax = 8) { return {blocks, 2, 2048, 64, 8, badMax}; }

inline std::uint32_t Good(const std::vector<std::uint32_t>& bad, std::uint32_t from, std::uint32_t n)
{
    return testsupport::NthGoodFrom(bad, from, n);
}

// The whole expected map of a lane under the file-transfer rules: code
// area by the skip rule, pattern blocks, file-system blocks by the table.
inline std::map<std::uint32_t, std::uint32_t> RefMap(const Layout& l, bool fdm, const std::vector<std::uint32_t>& bad,
                                                     std::uint32_t codeBlocks)
{
    std::map<std::uint32_t, std::uint32_t> m;
    for (std::uint32_t b = 0; b < codeBlocks; ++b) m[b] = Good(bad, 0, b);
    const std::uint32_t S = l.S(), R = l.R(), L = l.L(fdm);
    std::vector<std::uint32_t> cap(R);
    std::uint32_t sum = 0;
    for (std::uint32_t r = 0; r < R; ++r) {
        std::uint32_t n = 0;
        for (std::uint32_t b : bad) n += b >= S + 256 * r && b < S + 256 * (r + 1);
        sum += 244 - n;
        cap[r] = sum;
        m[S + L + r] = Good(bad, S + 256 * r, 0);
    }
    std::uint32_t region = 0, n = 0;
    for (std::uint32_t k = 0; k < L; ++k) {
        std::uint32_t reg = 0;
        for (std::uint32_t r = 0; r < R; ++r) reg += cap[r] <= l.placement[k];
        if (reg > region) n = 0;
        region = reg;
        m[S + k] = Good(bad, S + 256 * reg, ++n);
    }
    return m;
}

// Every block of a lane's map, against the expectation.
inline void ExpectMap(SchemeHarness& h, int lane, const std::map<std::uint32_t, std::uint32_t>& want)
{
    for (auto [logical, phys] : want)
        EXPECT_EQ(h.Translate(logical)[static_cast<std::size_t>(lane)], phys) << "lane " << lane << " logical " << logical;
}

// The spare area of a file-transfer page as the definitions lay it out.
inline void RefSpare(Bytes& page, const Geometry& g, bool pattern, std::uint32_t value)
{
    const std::size_t main = g.page_words * g.WordBytes();
    std::uint8_t* spare = page.data() + main;
    auto put = [&](std::size_t at, const Bytes& v) {
        for (std::size_t i = 0; i < v.size(); ++i) spare[at + i] = v[i];
    };
    if (g.page_words == 2048) {
        if (pattern) {
            put(8, mtkref::RefMtkAt(page.data()));
            put(24, mtkref::RefMtkAt(page.data() + 512));
            for (int i = 0; i < 4; ++i) spare[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
            return;
        }
        for (std::size_t s = 0; s < 4; ++s) put(44 + 4 * s, mtkref::RefMtkAt(page.data() + 512 * s));
    } else {
        if (pattern) {
            put(0, mtkref::RefMtkAt(page.data()));
            for (int i = 0; i < 4; ++i) spare[12 + i] = static_cast<std::uint8_t>(value >> (8 * i));
            return;
        }
        put(8, mtkref::RefMtkAt(page.data()));
    }
    const std::size_t n = g.spare_words * g.WordBytes();
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w + 1 < n / 2; ++w) sum += spare[2 * w] | spare[2 * w + 1] << 8;
    spare[n - 2] = static_cast<std::uint8_t>(sum);
    spare[n - 1] = static_cast<std::uint8_t>(sum >> 8);
}

// The ECC2 spare layout.
inline void RefSpareVer2(Bytes& page, const Geometry& g, bool pattern)
{
    std::uint8_t* spare = page.data() + g.page_words * g.WordBytes();
    const std::size_t groups = g.page_words == 2048 ? (pattern ? 2 : 4) : 1;
    for (std::size_t s = 0; s < groups; ++s) {
        const Bytes a = mtkref::RefEcc2_256At(page.data() + 512 * s);
        const Bytes b = mtkref::RefEcc2_256At(page.data() + 512 * s + 256);
        for (int i = 0; i < 3; ++i) {
            spare[16 * s + 8 + i] = a[static_cast<std::size_t>(i)];
            spare[16 * s + 11 + i] = b[static_cast<std::size_t>(i)];
        }
        if (pattern) {
            const Bytes c = mtkref::RefEcc2_8At(spare + 16 * s);
            spare[16 * s + 14] = c[0];
            spare[16 * s + 15] = c[1];
        }
    }
}

// What a lane's device holds at a page, against the expected bytes.
inline void ExpectProgrammed(const SchemeHarness& h, int lane, std::uint32_t phys, std::uint32_t page, const Bytes& want,
                             const std::string& what)
{
    const Bytes got = tabletest::Programmed(h, lane, phys, page);
    ASSERT_EQ(got.size(), want.size()) << what << ": lane " << lane << " block " << phys << " page " << page;
    EXPECT_EQ(tabletest::FirstDiff(got, want), -1) << what << ": lane " << lane << " block " << phys << " page " << page;
}

// The class's destructor line on the console, then its base's.
inline void ExpectDtorLines(const std::string& cls, const std::string& base)
{
    const auto lines = ose_sim::ConsoleLines();
    const auto dtor = std::find(lines.begin(), lines.end(), cls);
    ASSERT_NE(dtor, lines.end()) << cls;
    EXPECT_NE(std::find(dtor, lines.end(), base), lines.end()) << base;
}

}  // namespace mtktest
