// Helpers of the reserved-area scheme tests: the area settings, the PCB
// pages as the format defines them (built here, independently of the
// schemes), and the reserved-area geometries.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Hamming.h"
#include "SamsungRbaBase.h"
#include "SchemeHarness.h"
#include "TableTestUtil.h"

namespace samsungtest {

using Bytes = std::vector<std::uint8_t>;
using schemetest::Geometry;
using Settings = std::vector<std::pair<std::string, unsigned long>>;

struct Areas {
    unsigned long unlocked, rbaStart, rbaCount, uba;
};

inline Settings AreaSettings(const Areas& a)
{
    return {{"Unlocked area: Start block", a.unlocked},
            {"RBA area: Start block", a.rbaStart},
            {"RBA area: Number of blocks", a.rbaCount},
            {"UBA area: Start block", a.uba}};
}

// The GBBM2 settings: the areas and the two OS settings.
inline Settings Gbbm2Settings(const Areas& a)
{
    Settings s = AreaSettings(a);
    s.push_back({"OS: Start block", 0});
    s.push_back({"OS: Number of blocks", 1});
    return s;
}

// 512-word pages on a 16-bit bus: 1024 + 32 bytes, 32 pages.
inline Geometry Small16(std::uint32_t devBlocks, std::uint32_t badMax = 20)
{
    return {devBlocks, 32, 512, 16, 16, badMax};
}

// A page of `n` bytes of 0xFF.
inline Bytes Blank(const Geometry& g) { return Bytes(g.PageBytes(), 0xFF); }

inline std::uint32_t MainBytes(const Geometry& g) { return g.page_words * g.WordBytes(); }

// Header page main bytes: text, 01 00, the block low byte first, 8 zeros.
inline void PutHeader(Bytes& page, const char* text, std::uint32_t block)
{
    std::memcpy(page.data(), text, 8);
    page[8] = 0x01;
    page[9] = 0x00;
    page[10] = static_cast<std::uint8_t>(block);
    page[11] = static_cast<std::uint8_t>(block >> 8);
    for (int i = 12; i < 20; ++i) page[i] = 0;
}

struct MapEntry {
    std::uint32_t bad, replacement;
};

// One map part at `at`: FE FC 01 00 then bad, replacement - RBA start.
inline void PutMapPart(Bytes& page, std::size_t at, const std::vector<MapEntry>& entries, std::uint32_t rbaStart)
{
    const std::uint8_t magic[4] = {0xFE, 0xFC, 0x01, 0x00};
    std::memcpy(page.data() + at, magic, 4);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        tabletest::SetLe16(page, at + 4 + 4 * k, entries[k].bad);
        tabletest::SetLe16(page, at + 6 + 4 * k, entries[k].replacement - rbaStart);
    }
}

// The 16-byte small-page spare at `spareAt`: with address, addr24 FE FF FF
// ecc3 00 00; without, FE FF FF ecc3 00 00; ECC over bytes 0-511 (the
// tree's 3-byte code, not complemented).
inline void PutSmallSpare(Bytes& page, std::size_t spareAt, bool withAddress, std::uint32_t address = 0)
{
    std::size_t at = spareAt;
    if (withAddress) {
        page[at++] = static_cast<std::uint8_t>(address);
        page[at++] = static_cast<std::uint8_t>(address >> 8);
        page[at++] = static_cast<std::uint8_t>(address >> 16);
    }
    page[at++] = 0xFE;
    page[at++] = 0xFF;
    page[at++] = 0xFF;
    EccGen3(page.data(), false);
    for (int i = 0; i < 3; ++i) page[at++] = ecc_gen[i];
    page[at++] = 0x00;
    page[at++] = 0x00;
}

// Sector j of a 2048-byte composition: the 512 main bytes of `src`'s part
// `part`, and src's first 16 spare bytes as spare chunk j.
inline void PutSector(Bytes& dst, unsigned j, const Bytes& src, const Geometry& g, std::size_t part = 0)
{
    const std::uint32_t main = MainBytes(g);
    std::copy(src.begin() + 512 * part, src.begin() + 512 * (part + 1), dst.begin() + 512 * j);
    std::copy(src.begin() + main, src.begin() + main + 16, dst.begin() + main + 16 * j);
}

// The composition of sectors A, A, B, B (0xFF for a missing source).
inline Bytes SectorsAABB(const Geometry& g, const Bytes* a, const Bytes* b)
{
    Bytes out = Blank(g);
    for (unsigned j = 0; j < 4; ++j)
        if (const Bytes* src = j < 2 ? a : b) PutSector(out, j, *src, g);
    return out;
}

// FF FF FF FF FF FE FF FF at the start of the spare.
inline void PutLargeSpareMark(Bytes& page, std::size_t spareAt) { page[spareAt + 5] = 0xFE; }

// A partition of the "PARTI" page.
struct Partition {
    unsigned long id, attribute, start, length;
};

// The settings of partitions 1, 2, ...: ID, Attribute, Start, Length.
inline Settings PartitionSettings(const std::vector<Partition>& parts)
{
    Settings s;
    for (std::size_t j = 0; j < parts.size(); ++j) {
        const std::string n = "Partition " + std::to_string(j + 1) + " ";
        s.push_back({n + "ID", parts[j].id});
        s.push_back({n + "Attribute", parts[j].attribute});
        s.push_back({n + "Start", parts[j].start});
        s.push_back({n + "Length", parts[j].length});
    }
    return s;
}

// The "PARTI" main bytes: 00 fill, the signature, 00 10 01 00, the count,
// the entries.
inline Bytes PartiPage(const Geometry& g, const std::vector<Partition>& entries, std::uint32_t count)
{
    Bytes p = Blank(g);
    std::fill(p.begin(), p.begin() + MainBytes(g), 0x00);
    std::memcpy(p.data(), "PARTI", 5);
    const std::uint8_t version[4] = {0x00, 0x10, 0x01, 0x00};
    std::memcpy(p.data() + 8, version, 4);
    tabletest::SetLe16(p, 12, count);
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const std::size_t at = 16 + 16 * j;
        tabletest::SetLe16(p, at, entries[j].id);
        tabletest::SetLe16(p, at + 4, entries[j].attribute);
        tabletest::SetLe16(p, at + 8, entries[j].start);
        tabletest::SetLe16(p, at + 12, entries[j].length);
    }
    return p;
}

// A map page: the header (third byte 00 for the locked map) and entries.
inline Bytes MapPage(const Geometry& g, const std::vector<MapEntry>& e, std::uint32_t rbaStart, bool locked)
{
    Bytes p = Blank(g);
    PutMapPart(p, 0, e, rbaStart);
    if (locked) p[2] = 0x00;
    return p;
}

inline void Swap16(Bytes& page)
{
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
}

// The job-log line and the one failure report of a lane the scheme failed
// after detection (the framework's check passed).
inline void ExpectLaneFailed(schemetest::SchemeHarness& h, int lane, const std::string& line)
{
    EXPECT_TRUE(skiptest::LogHas(h.Host().JobLog(), line)) << h.Case().name << ": " << line;
    ASSERT_EQ(h.Host().FailReports().size(), 1u) << h.Case().name;
    EXPECT_EQ(h.Host().FailReports()[0].mask, 1u << lane);
    EXPECT_EQ(h.Host().FailReports()[0].op, 6);
    EXPECT_EQ(h.Host().FailReports()[0].value, 1u);
}

// Initialize ends the job with this error, and the harness finds nothing
// left behind.
inline void ExpectInitializeError(schemetest::SchemeHarness& h, int code, const std::string& text)
{
    h.Construct();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, code) << h.Case().name;
    EXPECT_EQ(e.text, text) << h.Case().name;
    schemetest::ExpectClean(h);
}

// Power-up ends the job with this error (after Initialize), and the
// harness finds nothing left behind.
inline void ExpectPowerUpError(schemetest::SchemeHarness& h, int code, const std::string& text)
{
    h.Construct();
    h.Initialize();
    const sim::HostError e = skiptest::HostErrorOf([&] { h.Detect(); });
    EXPECT_EQ(e.code, code) << h.Case().name;
    EXPECT_EQ(e.text, text) << h.Case().name;
    schemetest::ExpectClean(h);
}

// This part's 4096-byte pages: no PCB spare layout, a trace of the size.
inline void ExpectThisPartRefused(schemetest::SchemeHarness& h)
{
    ExpectPowerUpError(h, 552, "Not defined spare area.");
    EXPECT_TRUE(skiptest::ConsoleHas("m_page_size = 4096")) << h.Case().name;
}

}  // namespace samsungtest
