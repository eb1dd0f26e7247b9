// The Monahans spare-area codes and the boot-ROM BCH code against
// references written here from the codes' definitions: a per-bit loop over
// the 6-byte code's addresses, line/column sums for the 256-byte code, and
// long division by a generator built from the roots of the BCH code.
#include "BootRomBch.h"
#include "MonahansEcc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "BchReference.h"
#include "CodeTestUtil.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using codetest::Filled;
using codetest::Hex;
using codetest::OneBit;
using codetest::RandomBytes;
using codetest::bchref::Bits;

// ---- the 6-byte code, one data bit at a time

Bytes RefMonahans6(const Bytes& d, unsigned width)
{
    std::array<int, 44> par{};
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned w = width == 2 ? (d[2 * i] << 8 | d[2 * i + 1]) : (d[2 * i] | d[2 * i + 1] << 8);
        for (unsigned p = 0; p < 16; ++p) {
            if (!((w >> p) & 1u)) continue;
            const unsigned h = p % 2;
            const unsigned addr = p / 2 + 8 * i;
            for (unsigned a = 0; a < 11; ++a) {
                if ((addr >> a) & 1u)
                    par[22 + 2 * a + h] ^= 1;
                else
                    par[2 * a + h] ^= 1;
            }
        }
    }
    Bytes e(6, 0);
    for (unsigned n = 0; n < 44; ++n) e[n / 8] |= static_cast<std::uint8_t>(par[n] << (n % 8));
    return e;
}

Bytes Monahans6(const Bytes& d, unsigned char width)
{
    Bytes e(6, 0xEE);
    ECC_Monahans_6BYTE(d.data(), e.data(), width);
    return e;
}

Bytes PairSwapped(Bytes d)
{
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) std::swap(d[i], d[i + 1]);
    return d;
}

TEST(MonahansSixByteEcc, WorkedExamples)
{
    for (unsigned char width : {1, 2}) {
        EXPECT_EQ(Hex(Monahans6(Filled(512, 0x00), width)), "00 00 00 00 00 00");
        EXPECT_EQ(Hex(Monahans6(Filled(512, 0xFF), width)), "00 00 00 00 00 00");
    }
    // Address 0 of half 0: every P0(a, 0), the even bits of 22 pairs.
    EXPECT_EQ(Hex(Monahans6(OneBit(512, 0, 0), 1)), "55 55 15 00 00 00");
    // Bit 7 of byte 511, width 1: bit 15 of word 255, half 1, address 2047.
    EXPECT_EQ(Hex(Monahans6(OneBit(512, 511, 7), 1)), "00 00 80 AA AA 0A");
}

TEST(MonahansSixByteEcc, EverySingleBitSetsElevenParities)
{
    for (unsigned char width : {1, 2})
        for (std::size_t byte = 0; byte < 512; byte += 37)
            for (unsigned bit = 0; bit < 8; ++bit) {
                const Bytes d = OneBit(512, byte, bit);
                const Bytes e = Monahans6(d, width);
                ASSERT_EQ(e, RefMonahans6(d, width)) << "width " << int(width) << " byte " << byte << " bit " << bit;
                int ones = 0;
                for (std::uint8_t b : e)
                    for (unsigned k = 0; k < 8; ++k) ones += (b >> k) & 1;
                EXPECT_EQ(ones, 11);
            }
}

TEST(MonahansSixByteEcc, RandomSectorsAndTheOtherWidth)
{
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const Bytes d = RandomBytes(seed, 512);
        EXPECT_EQ(Monahans6(d, 1), RefMonahans6(d, 1)) << seed;
        EXPECT_EQ(Monahans6(d, 2), RefMonahans6(d, 2)) << seed;
        // Only the byte order within a word differs between the widths.
        EXPECT_EQ(Monahans6(PairSwapped(d), 2), Monahans6(d, 1)) << seed;
    }
}

// ---- the 256-byte code and its 512-byte form

// NOT(A7 B7 ... A4 B4), NOT(A3 B3 ... A0 B0), NOT(E2 F2 E1 F1 E0 F0 0 0).
std::array<std::uint8_t, 3> Pack256(unsigned A, unsigned B, unsigned E, unsigned F)
{
    std::array<std::uint8_t, 3> r{};
    for (int k = 7; k >= 0; --k) {
        const unsigned byte = k >= 4 ? 0 : 1;
        const unsigned pos = 2 * (k % 4);
        r[byte] |= static_cast<std::uint8_t>(((A >> k) & 1u) << (pos + 1) | ((B >> k) & 1u) << pos);
    }
    for (unsigned q = 0; q < 3; ++q)
        r[2] |= static_cast<std::uint8_t>(((E >> q) & 1u) << (2 * q + 3) | ((F >> q) & 1u) << (2 * q + 2));
    for (auto& b : r) b = static_cast<std::uint8_t>(~b);
    return r;
}

std::array<std::uint8_t, 3> Ref256(const std::uint8_t* d)
{
    unsigned A = 0, B = 0, E = 0, F = 0, C = 0;
    for (unsigned i = 0; i < 256; ++i) {
        int ones = 0;
        for (unsigned k = 0; k < 8; ++k) ones += (d[i] >> k) & 1;
        if (ones % 2) {
            A ^= i;
            B ^= 255 - i;
        }
        C ^= d[i];
    }
    for (unsigned m = 0; m < 8; ++m)
        if ((C >> m) & 1u) {
            E ^= m;
            F ^= 7 - m;
        }
    return Pack256(A, B, E, F);
}

std::array<std::uint8_t, 3> Run256(const Bytes& d)
{
    std::array<std::uint8_t, 3> e{0xEE, 0xEE, 0xEE};
    Compute256(d.data(), e.data());
    return e;
}

TEST(MonahansHamming256, AllEqualBytesAndSingleBits)
{
    const std::array<std::uint8_t, 3> ff{0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Run256(Filled(256, 0x00)), ff);
    EXPECT_EQ(Run256(Filled(256, 0xFF)), ff);
    for (unsigned i = 0; i < 256; i += 17)
        for (unsigned m = 0; m < 8; ++m)
            EXPECT_EQ(Run256(OneBit(256, i, m)), Pack256(i, 255 - i, m, 7 - m)) << i << " " << m;
}

TEST(MonahansHamming256, RandomBlocksAgreeWithLineAndColumnSums)
{
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        const Bytes d = RandomBytes(seed + 40, 256);
        EXPECT_EQ(Run256(d), Ref256(d.data())) << seed;
    }
}

TEST(MonahansTwoThreeByteEcc, EachHalfCodedWithItsPairsSwapped)
{
    auto run = [](const Bytes& d) {
        Bytes e(6, 0xEE);
        ECC_Monahans_2_3BByte(d.data(), e.data());
        return e;
    };
    // Byte 0 of a half is line index 1, byte 1 line index 0.
    Bytes e = run(OneBit(512, 0, 0));
    auto one = Pack256(1, 254, 0, 7);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + 3), Bytes(one.begin(), one.end()));
    EXPECT_EQ(Hex(Bytes(e.begin() + 3, e.end())), "FF FF FF");
    e = run(OneBit(512, 257, 5));
    one = Pack256(0, 255, 5, 2);
    EXPECT_EQ(Hex(Bytes(e.begin(), e.begin() + 3)), "FF FF FF");
    EXPECT_EQ(Bytes(e.begin() + 3, e.end()), Bytes(one.begin(), one.end()));
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const Bytes d = RandomBytes(seed + 60, 512);
        const Bytes s = PairSwapped(d);
        const auto lo = Ref256(s.data());
        const auto hi = Ref256(s.data() + 256);
        EXPECT_EQ(run(d), (Bytes{lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]})) << seed;
    }
}

// ---- the boot-ROM BCH code

// The generator as the product of (x + alpha^r) over the roots alpha^r,
// r in the 2-cyclotomic cosets of 1 ... 32 modulo 2^15 - 1, worked in
// GF(2^15) with x^15 + x + 1; its coefficients must come out 0 or 1.
Bits BootRomGenerator()
{
    constexpr unsigned kN = 32767;
    std::vector<unsigned> exp(kN), log(kN + 1, 0);
    unsigned v = 1;
    for (unsigned i = 0; i < kN; ++i) {
        exp[i] = v;
        log[v] = i;
        v <<= 1;
        if (v & 0x8000u) v ^= 0x8003u;
    }
    auto mul = [&](unsigned a, unsigned b) { return a && b ? exp[(log[a] + log[b]) % kN] : 0u; };
    std::vector<bool> root(kN, false);
    for (unsigned s = 1; s <= 32; ++s)
        for (unsigned m = 0, r = s; m < 15; ++m, r = (r * 2) % kN) root[r] = true;
    std::vector<unsigned> g{1};   // index = degree
    for (unsigned r = 0; r < kN; ++r) {
        if (!root[r]) continue;
        std::vector<unsigned> next(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            next[k + 1] ^= g[k];
            next[k] ^= mul(g[k], exp[r]);
        }
        g = std::move(next);
    }
    Bits bits;
    for (unsigned c : g) {
        EXPECT_LE(c, 1u) << "coefficient outside GF(2)";
        bits.push_back(c == 1 ? 1 : 0);
    }
    return bits;
}

const Bits& Generator()
{
    static const Bits g = BootRomGenerator();
    return g;
}

// ecc[j] bit 7 - m = coefficient of x^(8j + m).
Bytes PackBootRom(const Bits& rem)
{
    Bytes out(30, 0);
    for (std::size_t n = 0; n < 240; ++n)
        if (rem[n]) out[n / 8] |= static_cast<std::uint8_t>(0x80u >> (n % 8));
    return out;
}

Bytes RefBootRom(const Bytes& d)
{
    // Byte 0 bit 0 is the highest coefficient: least significant bit first.
    return PackBootRom(codetest::bchref::Parity(codetest::bchref::LsbFirstBits(d), Generator()));
}

Bytes BootRom(const Bytes& d)
{
    Bytes e(30, 0xEE);
    CalBootRomEcc(d.data(), e.data());
    return e;
}

TEST(BootRomBch, GeneratorFromTheRoots)
{
    const Bits& g = Generator();
    ASSERT_EQ(g.size(), 241u);
    EXPECT_EQ(g[0], 1);
    EXPECT_EQ(g[240], 1);
    int nonzero = 0;
    for (int c : g) nonzero += c;
    EXPECT_EQ(nonzero, 139);
}

TEST(BootRomBch, WorkedExamples)
{
    EXPECT_EQ(BootRom(Filled(2080, 0)), Filled(30, 0));
    EXPECT_EQ(Hex(BootRom(OneBit(2080, 0, 0))),
              "00 55 0B AE 78 36 A7 5C 39 F8 C5 A7 94 29 B7 FD 80 E0 1D 57 27 ED D6 AE 04 31 E1 ED E9 F3");
    // x^240 mod g(x) is g(x) without its top term.
    Bits low(Generator().begin(), Generator().begin() + 240);
    EXPECT_EQ(BootRom(OneBit(2080, 2079, 7)), PackBootRom(low));
}

TEST(BootRomBch, RandomBlocksAgreeWithLongDivisionAndAreLinear)
{
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        const Bytes a = RandomBytes(seed, 2080);
        const Bytes b = RandomBytes(seed + 100, 2080);
        Bytes x(2080);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = a[i] ^ b[i];
        const Bytes pa = BootRom(a);
        EXPECT_EQ(pa, RefBootRom(a)) << seed;
        const Bytes pb = BootRom(b);
        Bytes px(30);
        for (std::size_t i = 0; i < 30; ++i) px[i] = pa[i] ^ pb[i];
        EXPECT_EQ(BootRom(x), px) << seed;
    }
}

}  // namespace
