/*
 * Checks the BCH parity routines and the polynomial and encoder classes beneath them against fixed
 * vectors and a slow bit-by-bit long division. Small wrappers run one encoding each into a
 * pre-filled buffer and return the parity bytes. The tests then build the same message as a bit
 * list, divide it by the generator and pack the remainder in the byte order the routine uses.
 * Generators are compared with known constants first, since later tests take theirs from those
 * constants or from the encoder itself.
 */
#include "Bch.h"
#include "BchCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "BchReference.h"
#include "CodeTestUtil.h"

namespace {

using codes::BchEncoder;
using codes::Gf2Poly;
using codetest::Filled;
using codetest::Hex;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;
using codetest::bchref::Bits;
using codetest::bchref::CodewordDivides;
using codetest::bchref::Ecc13BMessage;
using codetest::bchref::kG13T4;
using codetest::bchref::kG13T8;
using codetest::bchref::FromHex;
using codetest::bchref::LsbFirstBits;
using codetest::bchref::Mod;
using codetest::bchref::MsbFirstBits;
using codetest::bchref::PackLsbFirst;
using codetest::bchref::PackMsbFirst;
using codetest::bchref::Parity;


// A bit list's index is the degree, so entry i becomes the coefficient of x^i. Lists written
// highest degree first would come out mirrored.
Gf2Poly ToPoly(const Bits& b)
{
    Gf2Poly p;
    for (std::size_t i = 0; i < b.size(); ++i) p.SetCoefficient(static_cast<unsigned>(i), b[i] != 0);
    return p;
}

// The 0xEE fill makes a parity byte that was left unwritten differ from the zero padding the tests
// expect. A non-zero return is reported, but the buffer still goes back to the caller.
Bytes RunBch4(int (*f)(const unsigned char*, unsigned char*, int, int), const Bytes& d, int parityBytes)
{
    Bytes p(parityBytes, 0xEE);
    EXPECT_EQ(f(d.data(), p.data(), static_cast<int>(d.size()), parityBytes), 0);
    return p;
}

// The sector is taken by value so that data() yields a writable pointer while the caller's bytes
// stay untouched. The length is fixed at 512, so d must hold at least that many bytes.
Bytes RunBchEcc(Bytes d)
{
    Bytes p(13, 0xEE);
    EXPECT_EQ(bch_ecc(d.data(), 512, p.data(), 13, 8), 0);
    return p;
}

// The code record has to be initialised before checks are computed from it. No length is passed,
// so d must be a full sector of 512 bytes.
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

TEST(BchGenerator, BuiltFromFieldAndStrengthMatchesTheGivenConstants)
{
    // Each error to correct adds at most m to the degree: 13 * 8 = 104 and 13 * 4 = 52. BCH(15, 5)
    // reaches 10 rather than 12, because the minimal polynomial of alpha^5 has degree 2 only.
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
    // 0x1F is irreducible, but its root has order 5 instead of 15. 0x2001 is x^13 + 1, which x + 1
    // divides. The last two cases use primitive polynomials and are refused for strength 0 and for
    // degree 17.
    EXPECT_FALSE(codes::BchGenerator(4, 0x1F, 2));
    EXPECT_FALSE(codes::BchGenerator(13, 0x2001, 8));
    EXPECT_FALSE(codes::BchGenerator(4, 0x13, 0));
    EXPECT_FALSE(BchEncoder::Create(17, 0x20009, 2));
}

TEST(BchCodes, WorkedExamples)
{
    EXPECT_EQ(Hex(RunBch4(BCH_4bits_m13, Filled(512, 0x00), 8)), "00 00 00 00 00 00 00 00");
    // 52 parity bits fill six and a half bytes, so the low half of 0x90 is padding and the eighth
    // byte is zero.
    EXPECT_EQ(Hex(RunBch4(BCH_4bits_m13, Filled(512, 0xFF), 8)), "E6 AB A8 AE 6F 98 90 00");
    EXPECT_EQ(RunBchEcc(Filled(512, 0x00)), Filled(13, 0x00));
    EXPECT_EQ(RunChecks(Filled(512, 0x00)), Filled(13, 0x00));
    // Swapping pairs or reversing bits leaves an all-ones message unchanged, so this vector checks
    // the division and the output packing but not the message order.
    EXPECT_EQ(Hex(RunEcc13B(Filled(515, 0xFF))), "C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43");
}

TEST(BchCodes, CodeRecordCarriesTheCodeParameters)
{
    codeparams cp{};
    initialize_BCH(&cp, nullptr);
    EXPECT_EQ(cp.m, 13);
    EXPECT_EQ(cp.t, 8);
    // The full code length is 8191 bits; this one is shortened to 4096 data bits plus 104 parity
    // bits.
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
        // Appending the parity must give a multiple of the generator. This checks the reference
        // itself, independently of the routines under test.
        EXPECT_TRUE(CodewordDivides(msb, r8, g8));

        const Bits r4 = Parity(msb, g4);
        Bytes expected4 = PackMsbFirst(r4, 7);
        expected4.push_back(0);
        EXPECT_EQ(RunBch4(BCH_4bits_m13, d, 8), expected4) << seed;
        EXPECT_TRUE(CodewordDivides(msb, r4, g4));

        const Bytes d515 = RandomBytes(seed + 100, 515);
        const Bits m515 = Ecc13BMessage(d515);
        const Bits r515 = Parity(m515, g8);
        // Here byte 0 bit 0 is the coefficient of x^0, the reverse of the packing used for the
        // sector codes above.
        EXPECT_EQ(RunEcc13B(d515), PackLsbFirst(r515, 13)) << seed;
        EXPECT_TRUE(CodewordDivides(m515, r515, g8));
    }
}

TEST(BchCodes, ShorterMessagesAndLongerParityFields)
{
    const Bits g4 = FromHex(kG13T4);
    const Bytes d = RandomBytes(77, 100);
    // A 100-byte message uses the same division with fewer steps. The seven parity bytes must be
    // followed by three zero bytes.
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
    // Six bytes cannot hold 52 parity bits. In the next call 1018 bytes are 8144 bits, and with 52
    // parity bits that makes 8196, past the 8191 the field allows; 1017 bytes would give 8188.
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
    // Reversing each byte and pushing it from bit 0 feeds the same bit stream as a, so both
    // remainders must match.
    for (std::uint8_t v : d) b.PushLsbFirst(codes::ReverseBits8(v));
    Bytes ma(13), mb(13), la(13);
    a.ReadMsbFirst(ma);
    b.ReadMsbFirst(mb);
    a.ReadLsbFirst(la);
    EXPECT_EQ(ma, mb);
    for (unsigned i = 0; i < 104; ++i) {
        // Coefficient 103 sits in byte 0 bit 7 and coefficient 0 in byte 12 bit 0. The other
        // readout puts coefficient i in byte i / 8, bit i % 8.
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
    // The divisor comes from the encoder, so the comparison below proves the encoding only; the
    // division of x^32767 + 1 tests the generator.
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

// Field size and strength equal those of the 0x2E91 code and so does the degree, yet the
// coefficients differ: a generator belongs to one field polynomial.
TEST(BchGenerator, SectorCodeOfTheOtherFieldPolynomial)
{
    // t = 4 over x^13 + x^4 + x^3 + x + 1: x^52 ... x^0 as 0x14523043AB86AB.
    const auto g = codes::BchGenerator(13, 0x201B, 4);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Degree(), 52);
    EXPECT_TRUE(*g == ToPoly(FromHex("14523043AB86AB")));
}

// Every register shape the engine picks (words, bytes a step, compiled or
// built tables, the word loop for long registers) against long division by
// the encoder's own generator, whole messages, pieces and single bytes.
TEST(BchEncoder, EveryRegisterShapeAgreesWithDivision)
{
    // The t = 6 row shares its field with compiled codes but builds its tables at run time. Parity
    // sizes that are not whole bytes, such as 78 and 30 bits, also cover the padding of the last
    // byte.
    struct Case {
        unsigned m;
        std::uint32_t poly;
        unsigned t;
        unsigned bits;
        unsigned bytesPerStep;
        bool compiled;
    } cases[] = {
        {13, 0x201B, 8, 104, 4, true},   {13, 0x2E91, 4, 52, 4, true},  {13, 0x201B, 4, 52, 4, true},
        {15, 0x8003, 16, 240, 2, true},  {13, 0x201B, 6, 78, 4, false}, {10, 0x409, 3, 30, 2, false},
        {4, 0x13, 2, 8, 1, false},       {16, 0x1100B, 40, 640, 1, false}, {14, 0x5803, 4, 56, 4, true},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.m) + "/" + std::to_string(c.t);
        const auto enc = BchEncoder::Create(c.m, c.poly, c.t);
        ASSERT_TRUE(enc) << name;
        EXPECT_EQ(enc->ParityBits(), c.bits) << name;
        EXPECT_EQ(enc->BytesPerStep(), c.bytesPerStep) << name;
        EXPECT_EQ(enc->TablesCompiled(), c.compiled) << name;
        if (c.compiled) {
            EXPECT_LE(enc->TableBytes(), 16u * 1024) << name;
        }
        Bits g;
        for (unsigned i = 0; i <= c.bits; ++i) g.push_back(enc->GeneratorPolynomial().Coefficient(i) ? 1 : 0);
        const std::size_t nbytes = enc->ParityBytes();
        // With four-byte steps, lengths 1 to 3 never fill a step, 5, 7 and 9 leave a tail of 1, 3
        // and 1 bytes, and 64 leaves none.
        for (std::size_t len : {1, 2, 3, 4, 5, 7, 9, 64, 515}) {
            const Bytes d = RandomBytes(static_cast<std::uint32_t>(len + c.bits), len);
            const Bytes msb = PackMsbFirst(Parity(MsbFirstBits(d), g), nbytes);
            // Only the message bits are reversed within each byte; the remainder is still packed
            // highest degree first.
            const Bytes lsb = PackMsbFirst(Parity(LsbFirstBits(d), g), nbytes);
            BchEncoder::Remainder whole(*enc), pieces(*enc), single(*enc), reflected(*enc);
            whole.PushMsbFirst(d);
            const std::span<const std::uint8_t> all(d);
            // Length 515 splits into 1, 2 and 512 bytes, so the long piece starts off a step
            // boundary. Length 1 gives 1, 0 and 0, so empty pushes must leave the remainder
            // unchanged.
            const std::size_t cut = std::min<std::size_t>(3, len);
            pieces.PushMsbFirst(all.first(1));
            pieces.PushMsbFirst(all.subspan(1, cut - 1));
            pieces.PushMsbFirst(all.subspan(cut));
            for (std::uint8_t v : d) single.PushMsbFirst(v);
            reflected.PushLsbFirst(d);
            Bytes out(nbytes);
            whole.ReadMsbFirst(out);
            EXPECT_EQ(out, msb) << name << " length " << len;
            pieces.ReadMsbFirst(out);
            EXPECT_EQ(out, msb) << name << " length " << len << " in pieces";
            single.ReadMsbFirst(out);
            EXPECT_EQ(out, msb) << name << " length " << len << " byte by byte";
            reflected.ReadMsbFirst(out);
            EXPECT_EQ(out, lsb) << name << " length " << len << " bit 0 first";
        }
    }
}

TEST(BchEncoder, CopiesOfARunTimeEncoderKeepTheirTables)
{
    std::optional<BchEncoder> copy;
    {
        // Strength 6 gets tables built at run time. The source encoder is destroyed at the end of
        // this scope, so the copy must not depend on tables the source owned.
        const auto enc = BchEncoder::Create(13, 0x201B, 6);
        ASSERT_TRUE(enc);
        copy = *enc;
    }
    const Bytes d = RandomBytes(21, 512);
    Bits g;
    for (unsigned i = 0; i <= copy->ParityBits(); ++i) g.push_back(copy->GeneratorPolynomial().Coefficient(i) ? 1 : 0);
    BchEncoder::Remainder r(*copy);
    r.PushMsbFirst(d);
    Bytes out(copy->ParityBytes());
    r.ReadMsbFirst(out);
    EXPECT_EQ(out, PackMsbFirst(Parity(MsbFirstBits(d), g), out.size()));
}

TEST(ReverseBits8, ReversesTheBitOrder)
{
    // 0x0F would also pass if only the nibbles were swapped; 0x12 would then give 0x21 instead of
    // 0x48.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x01, 0x80}, {0x80, 0x01}, {0x0F, 0xF0}, {0xA0, 0x05},
                                                           {0x00, 0x00}, {0xFF, 0xFF}, {0x12, 0x48}};
    for (auto [in, out] : cases) EXPECT_EQ(codes::ReverseBits8(in), out) << int(in);
}

}  // namespace
