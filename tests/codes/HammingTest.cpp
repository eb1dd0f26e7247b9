#include "Hamming.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>

#include "CodeTestUtil.h"
#include "HammingReference.h"

namespace {

using codetest::Abc;
using codetest::Filled;
using codetest::Hex;
using codetest::OneBit;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;
using codetest::hammingref::Bit;
using codetest::hammingref::NfcParities;
using codetest::hammingref::RefEccGen3;
using codetest::hammingref::RefMakeEcc3byte;
using codetest::hammingref::RefMakeEcc512;
using codetest::hammingref::RefMakeEcc512byte;
using codetest::hammingref::RefNfc;
using codetest::hammingref::RefSmartMedia;

// The generic engine by its definition: address of every set bit under an
// explicit address function, XOR-ed bit by bit.
codes::LineColumnParity RefEngine(const Bytes& d, const std::function<bool(std::size_t, std::uint32_t&)>& line)
{
    codes::LineColumnParity p;
    for (std::size_t i = 0; i < d.size(); ++i) {
        std::uint32_t li = 0;
        if (!line(i, li)) continue;
        for (unsigned k = 0; k < 8; ++k)
            if (Bit(d, i, k)) {
                const std::uint32_t addr = li * 8 + k;
                for (unsigned a = 0; a < 32; ++a)
                    if ((addr >> a) & 1u) p.odd ^= 1u << a;
                p.total = !p.total;
            }
    }
    return p;
}

std::array<std::uint8_t, 3> RunEccGen3(const Bytes& d, bool complement)
{
    EccGen3(d.data(), complement);
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

std::array<std::uint8_t, 3> RunMakeEcc512(Bytes d)
{
    make_ecc_512(d.data());
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

std::array<std::uint8_t, 3> RunSmartMedia(const Bytes& d)
{
    std::array<std::uint8_t, 3> r{};
    SmartMediaEcc21(d.data(), &r[0], &r[1], &r[2]);
    return r;
}

using Three = std::array<std::uint8_t, 3>;

// ---- Worked examples.

TEST(EccGen3, WorkedExamples)
{
    struct Case {
        const char* name;
        Bytes data;
        bool complement;
        Three expected;
    } cases[] = {
        {"zeros", Filled(512, 0x00), false, {0x00, 0x00, 0x00}},
        {"zeros complemented", Filled(512, 0x00), true, {0xFF, 0xFF, 0xFF}},
        {"erased complemented", Filled(512, 0xFF), true, {0xFF, 0xFF, 0xFF}},
        {"erased", Filled(512, 0xFF), false, {0x00, 0x00, 0x00}},
        {"abc complemented", Abc(512), true, {0xFC, 0xFF, 0xC3}},
        {"abc", Abc(512), false, {0x03, 0x00, 0x3C}},
        {"bit 0 of byte 0", OneBit(512, 0, 0), false, {0x55, 0x55, 0x55}},
        {"bit 0 of byte 0 complemented", OneBit(512, 0, 0), true, {0xAA, 0xAA, 0xAA}},
        {"bit 7 of byte 511", OneBit(512, 511, 7), false, {0xAA, 0xAA, 0xAA}},
    };
    for (const auto& c : cases) EXPECT_EQ(RunEccGen3(c.data, c.complement), c.expected) << c.name;
}

TEST(MakeEcc512, WorkedExamples)
{
    struct Case {
        const char* name;
        Bytes data;
        Three expected;
    } cases[] = {
        {"zeros", Filled(512, 0x00), {0x00, 0x00, 0x00}},
        {"erased", Filled(512, 0xFF), {0x00, 0x00, 0x00}},
        {"abc", Abc(512), {0x03, 0x00, 0x3C}},
        {"bit 0 of byte 0", OneBit(512, 0, 0), {0x5A, 0x55, 0x55}},
        {"bit 7 of byte 3", OneBit(512, 3, 7), {0x55, 0x55, 0xA9}},
    };
    for (const auto& c : cases) EXPECT_EQ(RunMakeEcc512(c.data), c.expected) << c.name;
}

TEST(MakeEcc512, LeavesTheSectorAlone)
{
    const Bytes d = RandomBytes(7, 512);
    Bytes copy = d;
    make_ecc_512(copy.data());
    EXPECT_EQ(copy, d);
}

TEST(NfcHamming, WorkedExamples)
{
    struct Case {
        const char* name;
        Bytes data;
        unsigned long ecc512;
        unsigned long ecc3;
    } cases[] = {
        {"zeros", Filled(512, 0x00), 0xFFFFFF, 0x3FF},
        {"erased", Filled(512, 0xFF), 0xFFFFFF, 0x3FF},
        // Stored low byte first: FF FF 30 and C3 00.
        {"abc", Abc(512), 0x30FFFF, 0x0C3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make_ecc_512byte(c.data.data()), c.ecc512) << c.name;
        EXPECT_EQ(make_ecc_3byte(c.data.data()), c.ecc3) << c.name;
    }
}

TEST(NfcHamming, ParityCodeSpreadsTheBits)
{
    int bits[9];
    parity_code(0xA7, bits);
    const int expected[9] = {1, 1, 1, 0, 0, 1, 0, 1, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(bits[k], expected[k]) << k;
    parity_code(0x00, bits);
    EXPECT_EQ(bits[8], 0);
}

TEST(SmartMediaEcc21, ErasedAndZeroSectorsGiveAllOnes)
{
    EXPECT_EQ(RunSmartMedia(Filled(256, 0x00)), (Three{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(RunSmartMedia(Filled(256, 0xFF)), (Three{0xFF, 0xFF, 0xFF}));
}

// ---- Agreement with the bit-serial references over random sectors.

TEST(HammingCodes, AgreeWithBitSerialReferencesOnRandomSectors)
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = RandomBytes(seed, 512);
        EXPECT_EQ(RunEccGen3(d, false), RefEccGen3(d, false)) << seed;
        EXPECT_EQ(RunEccGen3(d, true), RefEccGen3(d, true)) << seed;
        EXPECT_EQ(RunMakeEcc512(d), RefMakeEcc512(d)) << seed;
        EXPECT_EQ(make_ecc_512byte(d.data()), RefMakeEcc512byte(d)) << seed;
        EXPECT_EQ(make_ecc_3byte(d.data()), RefMakeEcc3byte(d)) << seed;
        EXPECT_EQ(RunSmartMedia(d), RefSmartMedia(d)) << seed;
    }
}

TEST(HammingCodes, OneFlippedBitChangesOneBitOfEveryPair)
{
    const Bytes base = RandomBytes(99, 512);
    const auto g0 = RunEccGen3(base, false);
    const auto m0 = RunMakeEcc512(base);
    const auto n0 = make_ecc_512byte(base.data());
    for (std::size_t i = 0; i < 512; i += 37)
        for (unsigned k = 0; k < 8; ++k) {
            Bytes d = base;
            d[i] ^= static_cast<std::uint8_t>(1u << k);
            const auto g = RunEccGen3(d, false);
            const auto m = RunMakeEcc512(d);
            int gd = 0, md = 0;
            for (int b = 0; b < 3; ++b) {
                gd += std::popcount(static_cast<unsigned>(g[b] ^ g0[b]));
                md += std::popcount(static_cast<unsigned>(m[b] ^ m0[b]));
                // Each pair changes in exactly one of its two bits.
                for (int pr = 0; pr < 4; ++pr) {
                    EXPECT_EQ(std::popcount(static_cast<unsigned>(((g[b] ^ g0[b]) >> (2 * pr)) & 3u)), 1);
                    EXPECT_EQ(std::popcount(static_cast<unsigned>(((m[b] ^ m0[b]) >> (2 * pr)) & 3u)), 1);
                }
            }
            EXPECT_EQ(gd, 12) << i << ":" << k;
            EXPECT_EQ(md, 12) << i << ":" << k;
            EXPECT_EQ(std::popcount(make_ecc_512byte(d.data()) ^ n0), 12);
        }
}

// ---- The engine under each address mapping.

TEST(LineColumnParity, EveryMappingMatchesItsAddressDefinition)
{
    using codes::HammingMap;
    struct Case {
        const char* name;
        HammingMap map;
        std::function<bool(std::size_t, std::uint32_t&)> line;
    } cases[] = {
        {"bytes", HammingMap::Bytes, [](std::size_t i, std::uint32_t& l) { l = static_cast<std::uint32_t>(i); return true; }},
        // A 16-bit word read high byte first: bit c of word w is bit c - 8
        // of byte 2w for c >= 8, bit c of byte 2w + 1 otherwise.
        {"words16be", HammingMap::Words16Be, [](std::size_t i, std::uint32_t& l) {
             const std::size_t w = i / 2, hi = (i % 2 == 0);
             l = static_cast<std::uint32_t>(2 * w + (hi ? 1 : 0));
             return true;
         }},
        {"words32be", HammingMap::Words32Be, [](std::size_t i, std::uint32_t& l) {
             const std::size_t w = i / 4, j = i % 4;
             l = static_cast<std::uint32_t>(4 * w + (3 - j));
             return true;
         }},
        {"even", HammingMap::EvenBytes, [](std::size_t i, std::uint32_t& l) {
             l = static_cast<std::uint32_t>(i / 2);
             return i % 2 == 0;
         }},
        {"odd", HammingMap::OddBytes, [](std::size_t i, std::uint32_t& l) {
             l = static_cast<std::uint32_t>(i / 2);
             return i % 2 == 1;
         }},
    };
    for (const auto& c : cases)
        for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{256}, std::size_t{512}, std::size_t{4320}}) {
            const Bytes d = RandomBytes(static_cast<std::uint32_t>(n + 5), n);
            const auto got = codes::ComputeLineColumnParity(d, c.map);
            const auto ref = RefEngine(d, c.line);
            EXPECT_EQ(got.odd, ref.odd) << c.name << " n=" << n;
            EXPECT_EQ(got.total, ref.total) << c.name << " n=" << n;
        }
}

TEST(LineColumnParity, PackPairsPutsP0BelowP1AndComplements)
{
    codes::LineColumnParity p;
    p.odd = 0b101;  // P1 of address bits 0 and 2
    p.total = true;
    // Pairs (bit 0, bit 1, bit 2): P0/P1 = 0/1, 1/0, 0/1.
    EXPECT_EQ(codes::PackParityPairs(p, {0, 1, 2}, false), 0b10'01'10u);
    EXPECT_EQ(codes::PackParityPairs(p, {0, 1, 2}, true), 0b01'10'01u);
}

}  // namespace
