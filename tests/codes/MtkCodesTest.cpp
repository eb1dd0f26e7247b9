// The MTK codes against references written from their bit definitions with
// plain bit loops (not the shared parity pass), the worked examples, and
// the 4-bit BCH code against bit-serial long division by a generator
// rebuilt here from the minimal polynomials.
#include "MtkCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <set>
#include <vector>

#include "Bch.h"
#include "CodeTestUtil.h"
#include "MtkBch.h"
#include "MtkReference.h"

namespace {

using codetest::Filled;
using codetest::Hex;
using codetest::OneBit;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;

using mtkref::RefEcc2_256;
using mtkref::RefEcc2_8;
using mtkref::RefMtk;

Bytes Mtk(const Bytes& d)
{
    Bytes e(4);
    codes::MtkHammingEcc512(d.data(), e.data());
    return e;
}
Bytes Ecc2_256(const Bytes& d)
{
    Bytes e(3);
    codes::MtkEcc2Of256(d.data(), e.data());
    return e;
}
Bytes Ecc2_8(const Bytes& d)
{
    Bytes e(2);
    codes::MtkEcc2Of8(d.data(), e.data());
    return e;
}

int DifferingBits(const Bytes& a, const Bytes& b)
{
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += std::popcount(static_cast<unsigned>(a[i] ^ b[i]));
    return n;
}

// ---- worked examples

struct Example {
    const char* name;
    Bytes data;
    Bytes (*code)(const Bytes&);
    const char* expected;
};

class MtkCodeExampleTest : public ::testing::TestWithParam<Example> {};

TEST_P(MtkCodeExampleTest, GivesTheWorkedAnswer)
{
    const Example& e = GetParam();
    EXPECT_EQ(Hex(e.code(e.data)), e.expected);
}

Bytes Last(std::size_t n, std::uint8_t v)
{
    Bytes d(n, 0);
    d.back() = v;
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, MtkCodeExampleTest,
    ::testing::Values(Example{"Hamming_Zeros", Filled(512, 0x00), Mtk, "00 00 00 00"},
                      Example{"Hamming_Ones", Filled(512, 0xFF), Mtk, "00 00 00 00"},
                      Example{"Hamming_Byte0Bit0", OneBit(512, 0, 0), Mtk, "FF 0F 00 00"},
                      Example{"Hamming_Byte511Bit7", Last(512, 0x80), Mtk, "00 00 FF 0F"},
                      Example{"Ecc2_256_Zeros", Filled(256, 0x00), Ecc2_256, "7F F7 FF"},
                      Example{"Ecc2_256_Ones", Filled(256, 0xFF), Ecc2_256, "7F F7 FF"},
                      Example{"Ecc2_256_Byte0Bit0", OneBit(256, 0, 0), Ecc2_256, "00 07 FF"},
                      Example{"Ecc2_256_Byte255Bit7", Last(256, 0x80), Ecc2_256, "7F F0 00"},
                      Example{"Ecc2_8_Zeros", Filled(8, 0x00), Ecc2_8, "7F 7F"},
                      Example{"Ecc2_8_Byte0Bit0", OneBit(8, 0, 0), Ecc2_8, "00 7F"},
                      Example{"Ecc2_8_Byte7Bit7", Last(8, 0x80), Ecc2_8, "3F 40"}),
    [](const ::testing::TestParamInfo<Example>& i) { return i.param.name; });

TEST(MtkHammingTest, EvenBytesWithZeroXorGiveZero)
{
    // Every byte of even parity and the bytes XOR to zero: no parity is set.
    Bytes d(512);
    for (std::size_t i = 0; i < 512; i += 2) d[i] = d[i + 1] = static_cast<std::uint8_t>(0x03u << (i % 7));
    EXPECT_EQ(Hex(Mtk(d)), "00 00 00 00");
}

// ---- random data against the references, and single-bit sweeps

TEST(MtkCodesTest, RandomDataMatchesTheReferences)
{
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        const Bytes d512 = RandomBytes(seed, 512);
        EXPECT_EQ(Hex(Mtk(d512)), Hex(RefMtk(d512))) << "seed " << seed;
        const Bytes d256 = RandomBytes(seed + 100, 256);
        EXPECT_EQ(Hex(Ecc2_256(d256)), Hex(RefEcc2_256(d256))) << "seed " << seed;
        const Bytes d8 = RandomBytes(seed + 200, 8);
        EXPECT_EQ(Hex(Ecc2_8(d8)), Hex(RefEcc2_8(d8))) << "seed " << seed;
    }
}

// Every single-bit change of the data changes exactly `bits` code bits.
void ExpectFlipChanges(Bytes (*code)(const Bytes&), std::size_t n, std::uint32_t seed, int bits)
{
    const Bytes base = RandomBytes(seed, n);
    const Bytes c = code(base);
    for (std::size_t i = 0; i < n; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            Bytes d = base;
            d[i] ^= static_cast<std::uint8_t>(1u << k);
            ASSERT_EQ(DifferingBits(code(d), c), bits) << "byte " << i << " bit " << k;
        }
}

TEST(MtkCodesTest, OneFlippedBitChanges12HammingAnd11Ecc2Bits)
{
    ExpectFlipChanges(Mtk, 512, 7, 12);
    ExpectFlipChanges(Ecc2_256, 256, 8, 11);
}

TEST(MtkCodesTest, XorTableIsTheByteParity)
{
    for (unsigned n = 0; n < 256; ++n) EXPECT_EQ(XORTable[n], std::popcount(n) & 1) << n;
}

TEST(MtkCodesTest, SpareSumLeavesOutTheLastWord)
{
    // Words 0x0201, 0x0403, 0xFFFF, then the sum's own word (ignored).
    const Bytes spare = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xAA, 0xBB};
    EXPECT_EQ(codes::MtkSpareSum16(spare.data(), spare.size()), (0x0201 + 0x0403 + 0xFFFF) & 0xFFFF);
    const Bytes ones(224, 0xFF);
    EXPECT_EQ(codes::MtkSpareSum16(ones.data(), ones.size()), (111u * 0xFFFF) & 0xFFFF);
}

// ---- the 4-bit BCH code

// GF(2^13) with x^13 + x^4 + x^3 + x + 1, one multiplication at a time.
std::uint32_t GfMul(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t r = 0;
    for (int i = 0; i < 13; ++i) {
        if ((b >> i) & 1u) r ^= a;
        a <<= 1;
        if (a & 0x2000u) a ^= 0x201Bu;
    }
    return r;
}

std::uint32_t AlphaPow(unsigned e)
{
    std::uint32_t r = 1;
    for (unsigned i = 0; i < e; ++i) r = GfMul(r, 2);
    return r;
}

// Minimal polynomial of alpha^i as GF(2) bits: the product of (x + beta)
// over the conjugates beta = alpha^(i 2^j).
std::uint64_t MinimalPolynomial(unsigned i)
{
    std::set<unsigned> exps;
    for (unsigned e = i; exps.insert(e).second; e = (e * 2) % 8191) {}
    std::vector<std::uint32_t> poly = {1};   // coefficient of x^k at k
    for (unsigned e : exps) {
        const std::uint32_t beta = AlphaPow(e);
        std::vector<std::uint32_t> next(poly.size() + 1, 0);
        for (std::size_t k = 0; k < poly.size(); ++k) {
            next[k + 1] ^= poly[k];
            next[k] ^= GfMul(poly[k], beta);
        }
        poly = next;
    }
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < poly.size(); ++k) {
        EXPECT_LE(poly[k], 1u) << "coefficient of a minimal polynomial outside GF(2)";
        bits |= static_cast<std::uint64_t>(poly[k] & 1u) << k;
    }
    return bits;
}

std::uint64_t ClMul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t r = 0;
    for (int i = 0; i < 64; ++i)
        if ((b >> i) & 1u) r ^= a << i;
    return r;
}

std::uint64_t Generator()
{
    return ClMul(ClMul(MinimalPolynomial(1), MinimalPolynomial(3)), ClMul(MinimalPolynomial(5), MinimalPolynomial(7)));
}

// Bit-serial long division of the 4160 message bits times x^52, parity
// laid out from x^51 down, bit 0 of byte 520 first.
Bytes RefBchSector(Bytes s, std::uint64_t g)
{
    const std::uint64_t mask = (std::uint64_t{1} << 52) - 1;
    std::uint64_t reg = 0;
    for (std::size_t bit = 0; bit < 4160; ++bit) {
        const std::uint64_t in = (s[bit / 8] >> (bit % 8)) & 1u;
        const std::uint64_t fb = in ^ ((reg >> 51) & 1u);
        reg = (reg << 1) & mask;
        if (fb) reg ^= g & mask;
    }
    for (unsigned t = 0; t < 52; ++t) {
        const std::size_t at = 520 + t / 8;
        const unsigned b = t % 8;
        const std::uint8_t v = static_cast<std::uint8_t>((reg >> (51 - t)) & 1u);
        s[at] = static_cast<std::uint8_t>((s[at] & ~(1u << b)) | (v << b));
    }
    return s;
}

Bytes Bch(Bytes s)
{
    make_ecc_512_4bit_v31(s.data());
    return s;
}

TEST(MtkBchTest, GeneratorIsTheProductOfTheMinimalPolynomials)
{
    const std::uint64_t g = Generator();
    EXPECT_EQ(g, 0x14523043AB86ABull);
    const codes::Gf2Poly& enc = codes::MtkBch4Encoder().GeneratorPolynomial();
    ASSERT_EQ(enc.Degree(), 52);
    for (unsigned i = 0; i <= 52; ++i) EXPECT_EQ(enc.Coefficient(i), ((g >> i) & 1u) != 0) << "x^" << i;
}

TEST(MtkBchTest, RandomSectorsMatchBitSerialDivision)
{
    const std::uint64_t g = Generator();
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const Bytes s = RandomBytes(seed, 528);
        EXPECT_EQ(Hex(Bch(s)), Hex(RefBchSector(s, g))) << "seed " << seed;
    }
}

TEST(MtkBchTest, KeepsEveryBitOutsideTheParity)
{
    Bytes s = RandomBytes(31, 528);
    const Bytes out = Bch(s);
    for (std::size_t i = 0; i < 520; ++i) ASSERT_EQ(out[i], s[i]) << i;
    EXPECT_EQ(out[526] & 0xF0, s[526] & 0xF0);
    EXPECT_EQ(out[527], s[527]);
}

TEST(MtkBchTest, ZeroSectorGivesZeroParityAndOnesTheAllOnesParity)
{
    Bytes zero(528, 0);
    zero[526] = 0xA0;
    zero[527] = 0x5C;
    const Bytes z = Bch(zero);
    EXPECT_EQ(Hex(z.data() + 520, 8), "00 00 00 00 00 00 A0 5C");
    Bytes ones(528, 0xFF);
    EXPECT_EQ(Hex(Bch(ones)), Hex(RefBchSector(ones, Generator())));
    EXPECT_EQ(Bch(ones)[527], 0xFF);
    EXPECT_EQ(Bch(ones)[526] & 0xF0, 0xF0);
}

TEST(MtkBchTest, ParityFollowsByte519ButNotTheUncoveredBits)
{
    const Bytes s = RandomBytes(5, 528);
    const Bytes base = Bch(s);
    for (unsigned b = 0; b < 8; ++b) {
        Bytes t = s;
        t[519] ^= static_cast<std::uint8_t>(1u << b);
        EXPECT_NE(Hex(Bch(t).data() + 520, 7), Hex(base.data() + 520, 7)) << "bit " << b;
    }
    Bytes u = s;
    u[527] ^= 0xFF;
    u[526] ^= 0xF0;
    const Bytes o = Bch(u);
    EXPECT_EQ(Hex(o.data() + 520, 6), Hex(base.data() + 520, 6));
    EXPECT_EQ(o[526] & 0x0F, base[526] & 0x0F);
}

}  // namespace
