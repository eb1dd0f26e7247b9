#include "Bch.h"
#include "BchCodes.h"

#include <gtest/gtest.h>

#include <string>

#include "CodeTestUtil.h"

namespace {

using codes::BchEncoder;
using codes::Gf2Poly;
using codetest::Filled;
using codetest::Hex;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;
using Bits = std::vector<int>;  // coefficient list, index = degree

// Generators as the code definitions give them (bit i = coefficient of x^i).
const char* const kG13T8 = "115F914E07B0C138741C5C4FB23";
const char* const kG13T4 = "1381A10BDA2D8F";

Bits FromHex(const std::string& hex)
{
    Bits b;
    for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
        const int v = std::stoi(std::string(1, *it), nullptr, 16);
        for (int i = 0; i < 4; ++i) b.push_back((v >> i) & 1);
    }
    while (!b.empty() && b.back() == 0) b.pop_back();
    return b;
}

Gf2Poly ToPoly(const Bits& b)
{
    Gf2Poly p;
    for (std::size_t i = 0; i < b.size(); ++i) p.SetCoefficient(static_cast<unsigned>(i), b[i] != 0);
    return p;
}

// Long division of a polynomial (coefficients highest degree first) by g;
// returns the remainder, index = degree.
Bits Mod(const Bits& highFirst, const Bits& g)
{
    const std::size_t r = g.size() - 1;
    Bits c = highFirst;
    for (std::size_t i = 0; i + r < c.size(); ++i)
        if (c[i])
            for (std::size_t j = 0; j <= r; ++j) c[i + j] ^= g[r - j];
    Bits rem(r, 0);
    for (std::size_t j = 0; j < r && j < c.size(); ++j) rem[j] = c[c.size() - 1 - j];
    return rem;
}

// Remainder of M(x) x^r mod g for message bits given highest degree first.
Bits Parity(Bits msgHighFirst, const Bits& g)
{
    msgHighFirst.resize(msgHighFirst.size() + g.size() - 1, 0);
    return Mod(msgHighFirst, g);
}

Bits MsbFirstBits(const Bytes& d)
{
    Bits b;
    for (std::uint8_t v : d)
        for (int k = 7; k >= 0; --k) b.push_back((v >> k) & 1);
    return b;
}

Bits LsbFirstBits(const Bytes& d)
{
    Bits b;
    for (std::uint8_t v : d)
        for (int k = 0; k < 8; ++k) b.push_back((v >> k) & 1);
    return b;
}

// Remainder coefficients from x^(r-1) down, bit 7 first, zero-padded.
Bytes PackMsbFirst(const Bits& rem, std::size_t bytes)
{
    Bytes out(bytes, 0);
    std::size_t pos = 0;
    for (std::size_t j = rem.size(); j-- > 0; ++pos)
        if (rem[j]) out[pos / 8] |= static_cast<std::uint8_t>(0x80u >> (pos % 8));
    return out;
}

// Byte k bit b = coefficient of x^(8k + b).
Bytes PackLsbFirst(const Bits& rem, std::size_t bytes)
{
    Bytes out(bytes, 0);
    for (std::size_t j = 0; j < rem.size(); ++j)
        if (rem[j]) out[j / 8] |= static_cast<std::uint8_t>(1u << (j % 8));
    return out;
}

// Message plus parity (parity coefficients x^(r-1) ... x^0 appended).
bool CodewordDivides(Bits msgHighFirst, const Bits& rem, const Bits& g)
{
    for (std::size_t j = rem.size(); j-- > 0;) msgHighFirst.push_back(rem[j]);
    for (int v : Mod(msgHighFirst, g))
        if (v) return false;
    return true;
}

Bytes RunBch4(int (*f)(const unsigned char*, unsigned char*, int, int), const Bytes& d, int parityBytes)
{
    Bytes p(parityBytes, 0xEE);
    EXPECT_EQ(f(d.data(), p.data(), static_cast<int>(d.size()), parityBytes), 0);
    return p;
}

Bytes RunBchEcc(Bytes d)
{
    Bytes p(13, 0xEE);
    EXPECT_EQ(bch_ecc(d.data(), 512, p.data(), 13, 8), 0);
    return p;
}

Bytes RunChecks(const Bytes& d)
{
    codeparams cp{};
    decparams dp{};
    initialize_BCH(&cp, &dp);
    Bytes p(13, 0xEE);
    bch_compute_checks(&cp, d.data(), p.data());
    return p;
}

Bytes RunEcc13B(const Bytes& d)
{
    Bytes p(13, 0xEE);
    EXPECT_EQ(Ecc_13B_BCH(d.data(), p.data(), 515), 0);
    return p;
}

// The message order of the 515-byte code: data pairs swapped, the three
// tail bytes reversed, every byte least significant bit first.
Bits Ecc13BMessage(const Bytes& d)
{
    Bytes order;
    for (int i = 0; i < 512; i += 2) {
        order.push_back(d[i + 1]);
        order.push_back(d[i]);
    }
    order.push_back(d[514]);
    order.push_back(d[513]);
    order.push_back(d[512]);
    return LsbFirstBits(order);
}

TEST(BchGenerator, BuiltFromFieldAndStrengthMatchesTheGivenConstants)
{
    struct Case {
        unsigned m;
        std::uint32_t poly;
        unsigned t;
        std::string hex;
        int degree;
    } cases[] = {
        {13, 0x201B, 8, kG13T8, 104},
        {13, 0x2E91, 4, kG13T4, 52},
        // Textbook BCH(15, 7) and BCH(15, 5).
        {4, 0x13, 2, "1D1", 8},
        {4, 0x13, 3, "537", 10},
    };
    for (const auto& c : cases) {
        const auto g = codes::BchGenerator(c.m, c.poly, c.t);
        ASSERT_TRUE(g) << c.hex;
        EXPECT_EQ(g->Degree(), c.degree) << c.hex;
        EXPECT_TRUE(*g == ToPoly(FromHex(c.hex))) << c.hex;
    }
    // The same generator as 13 bytes with the x^104 term implied.
    const Bytes gbytes{0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
    EXPECT_TRUE(Gf2Poly::FromBytesWithLeadingTerm(gbytes, 104) == ToPoly(FromHex(kG13T8)));
}

TEST(BchGenerator, RefusesFieldsThatAreNotPrimitive)
{
    EXPECT_FALSE(codes::BchGenerator(4, 0x1F, 2));
    EXPECT_FALSE(codes::BchGenerator(13, 0x2001, 8));
    EXPECT_FALSE(codes::BchGenerator(4, 0x13, 0));
    EXPECT_FALSE(BchEncoder::Create(17, 0x20009, 2));
}

TEST(BchCodes, WorkedExamples)
{
    EXPECT_EQ(Hex(RunBch4(BCH_4bits_m13, Filled(512, 0x00), 8)), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(Hex(RunBch4(BCH_4bits_m13, Filled(512, 0xFF), 8)), "E6 AB A8 AE 6F 98 90 00");
    EXPECT_EQ(RunBchEcc(Filled(512, 0x00)), Filled(13, 0x00));
    EXPECT_EQ(RunChecks(Filled(512, 0x00)), Filled(13, 0x00));
    EXPECT_EQ(Hex(RunEcc13B(Filled(515, 0xFF))), "C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43");
}

TEST(BchCodes, CodeRecordCarriesTheCodeParameters)
{
    codeparams cp{};
    initialize_BCH(&cp, nullptr);
    EXPECT_EQ(cp.m, 13);
    EXPECT_EQ(cp.t, 8);
    EXPECT_EQ(cp.n, 4200);
    EXPECT_EQ(cp.k, 4096);
    EXPECT_EQ(cp.degree, 104);
    EXPECT_EQ(cp.parityBytes, 13);
    EXPECT_EQ(cp.fieldOrder, 8191);
    EXPECT_EQ(Hex(cp.genpoly.data(), 13), "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23");
}

TEST(BchCodes, AgreeWithPolynomialDivisionOnRandomSectors)
{
    const Bits g8 = FromHex(kG13T8);
    const Bits g4 = FromHex(kG13T4);
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const Bytes d = RandomBytes(seed, 512);
        const Bits msb = MsbFirstBits(d);

        const Bits r8 = Parity(msb, g8);
        EXPECT_EQ(RunBchEcc(d), PackMsbFirst(r8, 13)) << seed;
        EXPECT_EQ(RunChecks(d), PackMsbFirst(r8, 13)) << seed;
        EXPECT_TRUE(CodewordDivides(msb, r8, g8));

        const Bits r4 = Parity(msb, g4);
        Bytes expected4 = PackMsbFirst(r4, 7);
        expected4.push_back(0);
        EXPECT_EQ(RunBch4(BCH_4bits_m13, d, 8), expected4) << seed;
        EXPECT_TRUE(CodewordDivides(msb, r4, g4));

        const Bytes d515 = RandomBytes(seed + 100, 515);
        const Bits m515 = Ecc13BMessage(d515);
        const Bits r515 = Parity(m515, g8);
        EXPECT_EQ(RunEcc13B(d515), PackLsbFirst(r515, 13)) << seed;
        EXPECT_TRUE(CodewordDivides(m515, r515, g8));
    }
}

TEST(BchCodes, ShorterMessagesAndLongerParityFields)
{
    const Bits g4 = FromHex(kG13T4);
    const Bytes d = RandomBytes(77, 100);
    Bytes expected = PackMsbFirst(Parity(MsbFirstBits(d), g4), 7);
    expected.resize(10, 0);
    EXPECT_EQ(RunBch4(BCH_4bits_m13, d, 10), expected);
}

TEST(BchCodes, RefuseArgumentsOutsideTheCode)
{
    Bytes d(1024, 0x5A);
    Bytes p(16, 0xEE);
    EXPECT_EQ(bch_ecc(d.data(), 511, p.data(), 13, 8), -1);
    EXPECT_EQ(bch_ecc(d.data(), 512, p.data(), 13, 4), -1);
    EXPECT_EQ(bch_ecc(d.data(), 512, p.data(), 12, 8), -1);
    EXPECT_EQ(BCH_4bits_m13(d.data(), p.data(), 512, 6), -1);
    EXPECT_EQ(BCH_4bits_m13(d.data(), p.data(), 1018, 8), -1);
    EXPECT_EQ(BCH_4bits_m13(d.data(), p.data(), 0, 8), -1);
    EXPECT_EQ(Ecc_13B_BCH(d.data(), p.data(), 514), -1);
    EXPECT_EQ(p, Filled(16, 0xEE));  // nothing written
}

TEST(BchEncoder, ReadoutsAndBitOrdersAreConsistent)
{
    const auto enc = BchEncoder::Create(13, 0x201B, 8);
    ASSERT_TRUE(enc);
    EXPECT_EQ(enc->ParityBits(), 104u);
    EXPECT_EQ(enc->ParityBytes(), 13u);
    const Bytes d = RandomBytes(5, 64);
    BchEncoder::Remainder a(*enc), b(*enc);
    a.PushMsbFirst(d);
    for (std::uint8_t v : d) b.PushLsbFirst(codes::ReverseBits8(v));
    Bytes ma(13), mb(13), la(13);
    a.ReadMsbFirst(ma);
    b.ReadMsbFirst(mb);
    a.ReadLsbFirst(la);
    EXPECT_EQ(ma, mb);
    for (unsigned i = 0; i < 104; ++i) {
        EXPECT_EQ(a.Coefficient(i), ((ma[(103 - i) / 8] >> (7 - (103 - i) % 8)) & 1u) != 0) << i;
        EXPECT_EQ(a.Coefficient(i), ((la[i / 8] >> (i % 8)) & 1u) != 0) << i;
    }
    a.Reset();
    a.ReadMsbFirst(ma);
    EXPECT_EQ(ma, Filled(13, 0));
}

TEST(BchEncoder, LongParityRegisters)
{
    // t = 16 over GF(2^15): 240 parity bits, four register words.
    const auto enc = BchEncoder::Create(15, 0x8003, 16);
    ASSERT_TRUE(enc);
    EXPECT_EQ(enc->ParityBits(), 240u);
    Bits g;
    for (unsigned i = 0; i <= 240; ++i) g.push_back(enc->GeneratorPolynomial().Coefficient(i) ? 1 : 0);
    const Bytes d = RandomBytes(9, 256);
    BchEncoder::Remainder r(*enc);
    r.PushMsbFirst(d);
    Bytes out(30);
    r.ReadMsbFirst(out);
    const Bits rem = Parity(MsbFirstBits(d), g);
    EXPECT_EQ(out, PackMsbFirst(rem, 30));
    // The generator has alpha^1 ... alpha^32 as roots, so it divides x^n - 1.
    Bits xn(32768 + 0, 0);
    xn[0] = 1;
    xn[32767] = 1;  // x^32767 + 1, highest degree first
    for (int v : Mod(xn, g)) ASSERT_EQ(v, 0);
}

}  // namespace
