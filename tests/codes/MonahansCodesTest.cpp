// The Monahans spare-area codes and the boot-ROM BCH code: worked examples
// and agreement with the references of MonahansReference.h.
#include "BootRomBch.h"
#include "MonahansEcc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "CodeTestUtil.h"
#include "MonahansReference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using codetest::Filled;
using codetest::Hex;
using codetest::OneBit;
using codetest::RandomBytes;
using codetest::bchref::Bits;
using namespace codetest::monahansref;

// ---- the 6-byte code, one data bit at a time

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
                ASSERT_EQ(e, RefMonahans6(d.data(), width))
                    << "width " << int(width) << " byte " << byte << " bit " << bit;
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
        EXPECT_EQ(Monahans6(d, 1), RefMonahans6(d.data(), 1)) << seed;
        EXPECT_EQ(Monahans6(d, 2), RefMonahans6(d.data(), 2)) << seed;
        // Only the byte order within a word differs between the widths.
        EXPECT_EQ(Monahans6(PairSwapped(d), 2), Monahans6(d, 1)) << seed;
    }
}

// ---- the 256-byte code and its 512-byte form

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
        EXPECT_EQ(run(d), RefTwoThree(d.data())) << seed;
    }
}

// ---- the boot-ROM BCH code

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
