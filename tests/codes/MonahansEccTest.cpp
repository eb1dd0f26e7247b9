// The Monahans 6-byte ECC against a bit-serial reference written from its
// definition (words, halves, addresses, parity bit numbers), on the known
// answers, random sectors and both widths.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "MonahansEcc.h"
#include "MonahansEccReference.h"

namespace {

using Ecc = std::array<unsigned char, 6>;
using Sector = std::vector<std::uint8_t>;
using monahansref::Reference;

Ecc Code(const Sector& d, unsigned width)
{
    Ecc e{};
    ECC_Monahans_6BYTE(d.data(), e.data(), static_cast<unsigned char>(width));
    return e;
}

TEST(MonahansEcc, KnownAnswers)
{
    for (unsigned width : {1u, 2u}) {
        EXPECT_EQ(Code(Sector(512, 0x00), width), Ecc{}) << width;
        EXPECT_EQ(Code(Sector(512, 0xFF), width), Ecc{}) << width;
    }
    // One set bit: 11 parity bits, P1 where its address bit is set.
    for (unsigned byte : {0u, 1u, 77u, 511u})
        for (unsigned bit : {0u, 3u, 7u}) {
            Sector d(512, 0);
            d[byte] = static_cast<std::uint8_t>(1u << bit);
            const Ecc e = Code(d, 1);
            unsigned ones = 0;
            for (unsigned char b : e) ones += __builtin_popcount(b);
            EXPECT_EQ(ones, 11u) << byte << " " << bit;
            EXPECT_EQ(e, Reference(d, 1)) << byte << " " << bit;
        }
}

TEST(MonahansEcc, MatchesTheReferenceAndWidthsDifferByByteOrder)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 16; ++round) {
        Sector d(512);
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        Sector swapped = d;
        for (std::size_t i = 0; i < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        EXPECT_EQ(Code(d, 1), Reference(d, 1));
        EXPECT_EQ(Code(d, 2), Reference(d, 2));
        EXPECT_EQ(Code(swapped, 2), Code(d, 1));
        EXPECT_EQ(Code(d, 1)[5] & 0xF0, 0);
    }
}

}  // namespace
