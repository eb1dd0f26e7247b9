// The "Generic MPF NFC_IMX_ECC & BBT" table page worked out in the tests:
// the template the image must carry, and the page a lane gets from it
// with the Hamming codes from the bit-serial references.
#pragma once
#include <cstdint>
#include <vector>

#include "HammingReference.h"
#include "SchemeHarness.h"

namespace parttest {

constexpr unsigned long kImx = 0xAD;
constexpr unsigned long kImx27 = 0x10E;

inline const std::vector<std::uint8_t> kImxTag = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};

// Puts the table template (the tag at its first byte) into page 0 of the
// image's last block.
inline void PutImxTemplate(sim::SimHost& host, const schemetest::Geometry& g)
{
    std::vector<std::uint8_t> image = host.Image();
    const std::size_t at = (static_cast<std::size_t>(g.dev_blocks) - 1) * g.pages_per_blk * g.PageBytes();
    if (at + kImxTag.size() > image.size()) return;
    std::copy(kImxTag.begin(), kImxTag.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    host.SetImage(std::move(image), g.PageBytes(), g.pages_per_blk);
}

// An 8-bit lane's table page over the template page `tmpl`.
inline std::vector<std::uint8_t> ExpectedImxTablePage(const schemetest::Geometry& g, std::vector<std::uint8_t> tmpl,
                                                      const std::vector<std::uint32_t>& bad)
{
    const std::size_t q = g.page_words / 4;
    for (std::size_t i = 0; i < q; ++i) tmpl[i] = 0xFF;
    std::copy(kImxTag.begin(), kImxTag.end(), tmpl.begin() + static_cast<std::ptrdiff_t>(q));
    for (std::uint32_t b : bad) tmpl[b / 4] = static_cast<std::uint8_t>(tmpl[b / 4] & ~(3u << (2 * (b % 4))));
    namespace href = codetest::hammingref;
    const unsigned long e512 = href::RefMakeEcc512byte(href::Bytes(tmpl.begin(), tmpl.begin() + 512));
    const unsigned long e3 = href::RefMakeEcc3byte(href::Bytes(tmpl.begin() + static_cast<std::ptrdiff_t>(q),
                                                              tmpl.begin() + static_cast<std::ptrdiff_t>(q) + 3));
    tmpl[q + 6] = static_cast<std::uint8_t>(e512);
    tmpl[q + 7] = static_cast<std::uint8_t>(e512 >> 8);
    tmpl[q + 8] = static_cast<std::uint8_t>(e512 >> 16);
    tmpl[q + 9] = static_cast<std::uint8_t>(e3);
    tmpl[q + 10] = static_cast<std::uint8_t>(e3 >> 8);
    return tmpl;
}

}  // namespace parttest
