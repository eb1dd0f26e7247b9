// Helpers of the "Skip_iMX51_2Kpage" tests: the partition settings in
// bytes, and the i.MX51 4-bit code and the table pages each lane must
// carry, worked out here bit by bit (long division by the generator
// constant, cells and patterns from their definitions) without the
// module's code or table routines.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../partition/PartitionTestUtil.h"
#include "BchReference.h"
#include "SchemeHarness.h"

namespace imx2ktest {

using Bytes = std::vector<std::uint8_t>;

constexpr unsigned long kId = 0xC5;
constexpr const char* kGeneratorHex = "14523043AB86AB";
// The generator as the code is usually written: character i = x^i.
constexpr const char* kGeneratorText = "11010101011000011101010111000010000011000100101000101";

// The "SMP Partition" settings, here in main-area bytes: the names and
// the count are those of the page-addressed family.
using BytePart = parttest::PagePart;
using parttest::Settings;
inline Settings PartSettings(const std::vector<BytePart>& parts) { return parttest::SmpSettings(parts); }

// Whole blocks start .. end with `length` data blocks, in bytes of a
// device with `blockBytes` main-area bytes a block.
inline BytePart InBytes(std::uint32_t start, std::uint32_t end, std::uint32_t length, unsigned long blockBytes)
{
    return {start * blockBytes, (end + 1) * blockBytes - 1, length * blockBytes};
}

// The 8 parity bytes of 520 data bytes: the message pair-swapped, bit 7
// first, complemented; the remainder from x^51 down complemented, twelve
// 1 bits, the 8 stream bytes pair-swapped.
inline Bytes Parity8(const std::uint8_t* data)
{
    using namespace codetest::bchref;
    Bits msg;
    for (int i = 0; i < 520; i += 2)
        for (int byte : {i + 1, i})
            for (int k = 7; k >= 0; --k) msg.push_back(((data[byte] >> k) & 1) ^ 1);
    const Bits rem = Parity(msg, FromHex(kGeneratorHex));
    Bits stream;
    for (std::size_t j = rem.size(); j-- > 0;) stream.push_back(rem[j] ^ 1);
    while (stream.size() < 64) stream.push_back(1);
    Bytes s(8, 0);
    for (std::size_t b = 0; b < 64; ++b)
        if (stream[b]) s[b / 8] = static_cast<std::uint8_t>(s[b / 8] | (0x80u >> (b % 8)));
    return {s[1], s[0], s[3], s[2], s[5], s[4], s[7], s[6]};
}

// A table page: `main` the "Bbt0" copy of block N - 1, else "1tbB" of
// N - 2; a 16-bit device sees its bytes pairwise swapped before the code.
inline Bytes TablePage(bool main, const std::vector<std::uint32_t>& bad, std::uint32_t blocks, bool bus16 = false)
{
    Bytes page(2112, 0xFF);
    for (std::uint32_t b : bad)
        if (b < blocks) page[b / 4] = static_cast<std::uint8_t>(page[b / 4] & ~(3u << (2 * (b % 4))));
    const char* pattern = main ? "Bbt0" : "1tbB";
    for (int i = 0; i < 4; ++i) page[512 + i] = static_cast<std::uint8_t>(pattern[i]);
    page[516] = 0x01;
    if (bus16)
        for (std::size_t i = 0; i < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    const Bytes parity = Parity8(page.data());
    std::copy(parity.begin(), parity.end(), page.begin() + 520);
    return page;
}

}  // namespace imx2ktest
