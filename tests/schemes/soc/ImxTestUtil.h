// Helpers of the i.MX multi-partition tests: the schemes' IDs, a case with
// table reading on, and the table page each lane must carry, worked out
// here bit by bit (cells, pattern, pair swap, the sector codes by their
// definitions) without the module's table or code routines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "../partition/PartitionTestUtil.h"
#include "RsReference.h"
#include "TestSupport.h"

namespace imxtest {

using namespace parttest;

constexpr unsigned long kImx35 = 0xDC;
constexpr unsigned long kImx25 = 0xFC;
constexpr unsigned long kMecc = 0xEA;

enum class Code { ReedSolomon, Mecc4 };

// This part's pages (4096 + 224 bytes, 8-bit bus) in blocks of 8 pages:
// whole jobs on 64 blocks stay short; the layouts do not depend on the
// pages per block.
inline Geometry ThisPartShortBlocks(std::uint32_t blocks) { return Geometry{blocks, 8, 4096, 224, 8, 40}; }

inline Code CodeOf(unsigned long id) { return id == kMecc ? Code::Mecc4 : Code::ReedSolomon; }

// A case of the scheme on g with table reading on ("bad block detection"
// 1) and the image over the whole device.
inline SchemeCase ImxCase(std::string name, unsigned long id, Geometry g, const std::vector<Part>& parts,
                          BadLists bad = {}, Settings extra = {})
{
    Settings s = QmpSettings(parts);
    s.push_back({"bad block detection", 1});
    for (auto& e : extra) s.push_back(e);
    return PartCase(std::move(name), id, g, g.dev_blocks, s, std::move(bad));
}

// Builds the case's scheme and expects Initialize to raise 553 with `text`.
inline void ExpectInitializeRefused(SchemeCase c, const std::string& text)
{
    SchemeHarness h(std::move(c));
    h.Construct();
    const auto e = testsupport::HostErrorOf([&] { h.Initialize(); });
    EXPECT_EQ(e.code, 553) << text;
    EXPECT_EQ(e.text, text);
    h.Finish();
}

// The 4-byte sector code by its definition: A = XOR of the addresses of
// the set bits, B = XOR of 0xFFF - address, NOT((A << 16) | B), high byte
// first.
inline std::vector<std::uint8_t> Mecc4(const std::uint8_t* data)
{
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    for (std::uint32_t i = 0; i < 512; ++i)
        for (std::uint32_t k = 0; k < 8; ++k)
            if ((data[i] >> k) & 1u) {
                a ^= 8 * i + k;
                b ^= 0xFFF - (8 * i + k);
            }
    const std::uint32_t v = ~((a << 16) | b);
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// The nine Reed-Solomon check bytes of sector bytes 0 .. 518.
inline std::vector<std::uint8_t> Rs9(const std::uint8_t* sector)
{
    using namespace codetest::rsref;
    const Bytes in(sector, sector + 519);
    return NfcPack(Remainder(kF9, NfcSymbols(in), NfcGenerator()));
}

// The table page of a lane: `main` "Bbt0" else "1tbB".
inline std::vector<std::uint8_t> ExpectedTablePage(bool main, std::uint32_t blocks, const std::vector<std::uint32_t>& bad,
                                                   std::size_t pageBytes, bool bus16, Code code)
{
    std::vector<std::uint8_t> page(pageBytes, 0xFF);
    const char* pattern = main ? "Bbt0" : "1tbB";
    for (int i = 0; i < 4; ++i) page[512 + i] = static_cast<std::uint8_t>(pattern[i]);
    page[516] = 0x01;
    for (std::uint32_t b : bad) {
        if (b >= blocks) continue;
        const std::size_t at = b / 4 + (b >= 2048 ? 16 : 0);
        page[at] = static_cast<std::uint8_t>(page[at] & ~(3u << (2 * (b % 4))));
    }
    if (bus16)
        for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    const std::size_t sectors = blocks > 2048 ? 2 : 1;
    for (std::size_t s = 0; s < sectors; ++s) {
        std::uint8_t* sector = page.data() + 528 * s;
        const auto check = code == Code::ReedSolomon ? Rs9(sector) : Mecc4(sector);
        std::copy(check.begin(), check.end(), sector + 519);
    }
    return page;
}

}  // namespace imxtest
