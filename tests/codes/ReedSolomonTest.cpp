#include "ReedSolomon.h"
#include "RsCodes.h"

#include <gtest/gtest.h>

#include <random>

#include "CodeTestUtil.h"

namespace {

using codes::ReedSolomonEncoder;
using codetest::Filled;
using codetest::Hex;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;
using Poly = std::vector<std::uint32_t>;  // coefficients, index = degree

// Field arithmetic written here on its own: shift-and-add with reduction.
struct Field {
    unsigned m;
    std::uint32_t poly;
    std::uint32_t Mul(std::uint32_t a, std::uint32_t b) const
    {
        std::uint32_t r = 0;
        for (unsigned i = 0; i < m; ++i) {
            if ((b >> i) & 1u) r ^= a;
            a <<= 1;
            if (a >> m) a ^= poly;
        }
        return r;
    }
    std::uint32_t Pow(std::uint32_t e) const
    {
        std::uint32_t r = 1;
        for (std::uint32_t i = 0; i < e; ++i) r = Mul(r, 2);
        return r;
    }
};

const Field kF9{9, 0x211};
const Field kF10{10, 0x409};

// Generator of the NFC code as the definition lists it, g8 = 1.
Poly NfcGenerator()
{
    const std::uint32_t powers[8] = {36, 427, 227, 130, 112, 121, 209, 400};  // g0 ... g7
    Poly g;
    for (std::uint32_t e : powers) g.push_back(kF9.Pow(e));
    g.push_back(1);
    return g;
}

Poly ProductOfRoots(const Field& f, unsigned count)
{
    Poly g{1};
    for (unsigned i = 1; i <= count; ++i) {
        const std::uint32_t root = f.Pow(i);
        Poly n(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            n[k + 1] ^= g[k];
            n[k] ^= f.Mul(g[k], root);
        }
        g = n;
    }
    return g;
}

// Long division: message symbols highest degree first, times x^r, mod g.
Poly Remainder(const Field& f, const std::vector<std::uint32_t>& msg, const Poly& g)
{
    const std::size_t r = g.size() - 1;
    std::vector<std::uint32_t> c = msg;
    c.resize(msg.size() + r, 0);
    for (std::size_t i = 0; i < msg.size(); ++i) {
        const std::uint32_t q = c[i];
        if (q == 0) continue;
        for (std::size_t j = 0; j <= r; ++j) c[i + j] ^= f.Mul(q, g[r - j]);
    }
    Poly rem(r);
    for (std::size_t j = 0; j < r; ++j) rem[j] = c[c.size() - 1 - j];
    return rem;
}

bool CodewordDivides(const Field& f, std::vector<std::uint32_t> msg, const Poly& rem, const Poly& g)
{
    for (std::size_t j = rem.size(); j-- > 0;) msg.push_back(rem[j]);
    const std::size_t r = g.size() - 1;
    for (std::size_t i = 0; i + r < msg.size(); ++i) {
        const std::uint32_t q = msg[i];
        if (q)
            for (std::size_t j = 0; j <= r; ++j) msg[i + j] ^= f.Mul(q, g[r - j]);
    }
    for (std::size_t j = 0; j < r; ++j)
        if (msg[msg.size() - 1 - j]) return false;
    return true;
}

// The NFC message: 519 bytes complemented, a bit string least significant
// bit first, cut into 9-bit symbols.
std::vector<std::uint32_t> NfcSymbols(const Bytes& in)
{
    std::vector<int> bits;
    for (std::size_t i = 0; i < 519; ++i)
        for (int k = 0; k < 8; ++k) bits.push_back(((in[i] ^ 0xFF) >> k) & 1);
    std::vector<std::uint32_t> sym;
    for (std::size_t s = 0; 9 * s < bits.size(); ++s) {
        std::uint32_t v = 0;
        for (int b = 0; b < 9; ++b)
            if (9 * s + b < bits.size() && bits[9 * s + b]) v |= 1u << b;
        sym.push_back(v);
    }
    return sym;
}

// r7 first, each symbol least significant bit first, complemented.
Bytes NfcPack(const Poly& rem)
{
    Bytes out(9, 0);
    std::size_t pos = 0;
    for (int k = 7; k >= 0; --k)
        for (int b = 0; b < 9; ++b, ++pos)
            if ((rem[static_cast<std::size_t>(k)] >> b) & 1u) out[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
    for (auto& v : out) v = static_cast<std::uint8_t>(~v);
    return out;
}

Bytes RunCalcEcc(const Bytes& in)
{
    Bytes out(16, 0x5A);
    EXPECT_EQ(calc_ecc(in.data(), out.data()), 0);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(out[k], 0x5A) << "byte " << k << " must stay untouched";
    return Bytes(out.begin() + 7, out.end());
}

TEST(ReedSolomonEncoder, GeneratorsMatchTheDefinitions)
{
    const auto& nfc = codes::Rs9T4Encoder();
    const Poly expected = NfcGenerator();
    ASSERT_EQ(nfc.Generator().size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(nfc.Generator()[i], expected[i]) << i;
    // The listed powers are the product of (x + alpha^i), i = 1 ... 8.
    EXPECT_EQ(ProductOfRoots(kF9, 8), expected);

    const auto& rs10 = codes::Rs10T4Encoder();
    const Poly g10 = ProductOfRoots(kF10, 8);
    ASSERT_EQ(rs10.Generator().size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(rs10.Generator()[i], g10[i]) << i;
}

TEST(NfcTables, AntilogAndLogAsDefined)
{
    for (std::uint32_t i = 0; i < 511; ++i) {
        EXPECT_EQ(dec2gf[i], kF9.Pow(i)) << i;
        if (i >= 1) {
            EXPECT_EQ(gf2dec[dec2gf[i]], i) << i;
        }
    }
    EXPECT_EQ(dec2gf[511], 1u);
    EXPECT_EQ(gf2dec[1], 511u);
    EXPECT_EQ(gf2dec[0], 0u);
}

TEST(CalcEcc, WorkedExamples)
{
    EXPECT_EQ(Hex(RunCalcEcc(Filled(519, 0xFF))), "FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(Hex(RunCalcEcc(Filled(519, 0x00))), "0F BD B0 78 C0 40 41 B5 28");
}

TEST(CalcEcc, AgreesWithPolynomialDivisionOnRandomSectors)
{
    const Poly g = NfcGenerator();
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes in = RandomBytes(seed, 519);
        const auto sym = NfcSymbols(in);
        ASSERT_EQ(sym.size(), 462u);
        const Poly rem = Remainder(kF9, sym, g);
        EXPECT_EQ(RunCalcEcc(in), NfcPack(rem)) << seed;
        EXPECT_TRUE(CodewordDivides(kF9, sym, rem, g));
    }
}

TEST(CalcSpare, PacksHighestSymbolFirstAndComplementsWhenAsked)
{
    unsigned int sym[8] = {0, 0, 0, 0, 0, 0, 0, 0x1FF};  // r7 all ones
    Bytes sector(528, 0x11);
    ASSERT_EQ(calc_spare(0, 4, sym, sector.data()), 0);
    // r7 fills stream bits 0-8: bytes 0xFF, 0x01 before complementing.
    EXPECT_EQ(Hex(&sector[519], 9), "00 FE FF FF FF FF FF FF FF");
    EXPECT_EQ(sector[518], 0x11);
    ASSERT_EQ(calc_spare(1, 4, sym, sector.data()), 0);
    EXPECT_EQ(Hex(&sector[519], 9), "FF 01 00 00 00 00 00 00 00");
    EXPECT_EQ(calc_spare(0, 0, sym, sector.data()), -1);
    EXPECT_EQ(calc_spare(0, 9, sym, sector.data()), -1) << "more pairs than the packing holds";
    EXPECT_EQ(calc_spare(0, 4, nullptr, sector.data()), -1);
}

TEST(Rs520CheckBytes, AgreesWithPolynomialDivisionOnRandomSectors)
{
    const Poly g = ProductOfRoots(kF10, 8);
    const Bytes erased = Filled(512, 0xFF);
    for (std::uint32_t seed = 0; seed <= 20; ++seed) {
        const Bytes d = seed == 0 ? erased : RandomBytes(seed, 512);
        std::vector<std::uint32_t> msg(d.begin(), d.end());
        const Poly rem = Remainder(kF10, msg, g);
        Bytes expected(10, 0);
        for (std::size_t k = 0; k < 8; ++k)
            for (int b = 0; b < 10; ++b)
                if ((rem[k] >> b) & 1u) {
                    const std::size_t pos = 10 * k + static_cast<std::size_t>(b);
                    expected[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
                }
        Bytes out(10, 0xEE);
        codes::Rs520CheckBytes(d.data(), out.data());
        EXPECT_EQ(out, expected) << seed;
        EXPECT_TRUE(CodewordDivides(kF10, msg, rem, g));
    }
}

TEST(ReedSolomonEncoder, LargeFieldsAndOtherFirstRoots)
{
    // GF(2^13) takes the log/antilog path instead of the product table.
    const Field f13{13, 0x201B};
    const auto field = codes::BinaryGaloisField::Create(13);
    ASSERT_TRUE(field);
    const ReedSolomonEncoder enc(*field, 6, 0);
    Poly g{1};
    for (unsigned i = 0; i < 6; ++i) {
        const std::uint32_t root = f13.Pow(i);
        Poly n(g.size() + 1, 0);
        for (std::size_t k = 0; k < g.size(); ++k) {
            n[k + 1] ^= g[k];
            n[k] ^= f13.Mul(g[k], root);
        }
        g = n;
    }
    ASSERT_EQ(enc.Generator().size(), g.size());
    for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(enc.Generator()[i], g[i]) << i;
    std::mt19937 gen(8);
    std::vector<std::uint32_t> msg(300);
    std::vector<std::uint16_t> msg16(300);
    for (std::size_t i = 0; i < msg.size(); ++i) msg16[i] = static_cast<std::uint16_t>(msg[i] = gen() & 0x1FFF);
    std::vector<std::uint16_t> rem(6);
    enc.Encode(msg16, rem);
    const Poly ref = Remainder(f13, msg, g);
    for (std::size_t j = 0; j < 6; ++j) EXPECT_EQ(rem[j], ref[j]) << j;
    EXPECT_TRUE(CodewordDivides(f13, msg, ref, g));
}

TEST(SymbolPacking, UnpackAndPackAreInverse)
{
    const Bytes d = RandomBytes(4, 45);  // 360 bits = 40 symbols of 9
    std::vector<std::uint16_t> sym(40);
    EXPECT_EQ(codes::UnpackSymbolsLsbFirst(d, 9, false, sym), 40u);
    Bytes back(45);
    codes::PackSymbolsLsbFirst(sym, 9, back);
    EXPECT_EQ(back, d);
    // A short final symbol keeps only the bits that exist.
    std::vector<std::uint16_t> two(2);
    EXPECT_EQ(codes::UnpackSymbolsLsbFirst(Bytes{0xFF, 0xFF}, 10, false, two), 2u);
    EXPECT_EQ(two[0], 0x3FF);
    EXPECT_EQ(two[1], 0x3F);
    // Too small an output keeps what fits.
    std::vector<std::uint16_t> one(1);
    EXPECT_EQ(codes::UnpackSymbolsLsbFirst(d, 9, true, one), 1u);
    EXPECT_EQ(one[0], static_cast<std::uint16_t>((~(d[0] | d[1] << 8)) & 0x1FF));
}

}  // namespace
