// The "Multiple Partition Uboot" table page worked out in the tests from
// its layout, with the parity from the Reed-Solomon reference's own long
// division over GF(2^9).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "RsReference.h"
#include "SchemeHarness.h"

namespace parttest {

constexpr unsigned long kUboot = 0xB8;

// The table page as the controller reads it, worked out from the layout:
// cells, the tag at the first spare byte, each sector's parity over its
// 512 main and first 7 spare bytes, then the first 2112 bytes as four
// 528-byte sectors.
inline std::vector<std::uint8_t> ExpectedUbootTablePage(const schemetest::Geometry& g, bool mainCopy,
                                                        const std::vector<std::uint32_t>& bad)
{
    const std::size_t mainBytes = static_cast<std::size_t>(g.page_words) * g.WordBytes();
    std::vector<std::uint8_t> page(g.PageBytes(), 0xFF);
    for (std::uint32_t b : bad) page[b / 4] = static_cast<std::uint8_t>(page[b / 4] & ~(3u << (2 * (b % 4))));
    const char* tag = mainCopy ? "Bbt0" : "1tbB";
    for (int k = 0; k < 4; ++k) page[mainBytes + k] = static_cast<std::uint8_t>(tag[k]);
    page[mainBytes + 4] = 0x01;
    const codetest::rsref::Poly gen = codetest::rsref::ProductOfRoots(codetest::rsref::kF9, 8);
    for (std::size_t i = 0; i < mainBytes / 512; ++i) {
        codetest::rsref::Bytes msg(519);
        for (std::size_t k = 0; k < 519; ++k) msg[k] = k < 512 ? page[512 * i + k] : page[mainBytes + 16 * i + k - 512];
        const codetest::rsref::Bytes parity = codetest::rsref::NfcPack(codetest::rsref::Remainder(codetest::rsref::kF9, codetest::rsref::NfcSymbols(msg), gen));
        std::copy(parity.begin(), parity.end(), page.begin() + mainBytes + 16 * i + 7);
    }
    const std::vector<std::uint8_t> logical = page;
    for (std::size_t s = 0; s < 4; ++s) {
        std::copy_n(logical.begin() + 512 * s, 512, page.begin() + 528 * s);
        std::copy_n(logical.begin() + 2048 + 16 * s, 16, page.begin() + 528 * s + 512);
    }
    return page;
}

}  // namespace parttest
