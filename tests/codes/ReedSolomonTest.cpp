/*
 * Checks the Reed-Solomon encoders, their log tables and the packing of symbols into bytes against
 * slow arithmetic from the reference header. The usual path is to build a generator from its roots
 * or listed powers, divide a message by it in long division, and compare the remainder with what
 * the encoder or the C-style function returns. Polynomials are indexed by degree while messages
 * run from the highest degree down, so every comparison depends on keeping the two orders apart.
 * Random messages come from fixed seeds, so a failure can be repeated.
 */
#include "ReedSolomon.h"
#include "RsCodes.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

#include "CodeTestUtil.h"
#include "RsReference.h"

namespace {

using codes::ReedSolomonEncoder;
using codetest::Filled;
using codetest::Hex;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;
using codetest::rsref::CodewordDivides;
using codetest::rsref::Field;
using codetest::rsref::kF10;
using codetest::rsref::kF9;
using codetest::rsref::NfcGenerator;
using codetest::rsref::NfcPack;
using codetest::rsref::NfcSymbols;
using codetest::rsref::Poly;
using codetest::rsref::ProductOfRoots;
using codetest::rsref::Remainder;
// The nine code bytes land in out[7] to out[15]. The 0x5A fill reveals a write to the seven bytes
// before them. A failing check here is reported but does not stop the calling test.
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
        // alpha^511 equals alpha^0 = 1 and the log table keeps 511 for it, so exponent 0 does not
        // map back to itself and is left out.
        if (i >= 1) {
            EXPECT_EQ(gf2dec[dec2gf[i]], i) << i;
        }
    }
    EXPECT_EQ(dec2gf[511], 1u);
    EXPECT_EQ(gf2dec[1], 511u);
    // Zero is no power of alpha. Its entry of 0 stays distinct, because the logs of the other
    // elements run from 1 to 511.
    EXPECT_EQ(gf2dec[0], 0u);
}

TEST(CalcEcc, WorkedExamples)
{
    // The message is complemented before the division, so erased bytes become a zero message with
    // remainder 0, and complementing the result gives FF again.
    EXPECT_EQ(Hex(RunCalcEcc(Filled(519, 0xFF))), "FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(Hex(RunCalcEcc(Filled(519, 0x00))), "0F BD B0 78 C0 40 41 B5 28");
}

TEST(CalcEcc, AgreesWithPolynomialDivisionOnRandomSectors)
{
    const Poly g = NfcGenerator();
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes in = RandomBytes(seed, 519);
        const auto sym = NfcSymbols(in);
        // 519 bytes are 4152 bits: 461 full symbols of nine bits and a last one with three.
        ASSERT_EQ(sym.size(), 462u);
        const Poly rem = Remainder(kF9, sym, g);
        EXPECT_EQ(RunCalcEcc(in), NfcPack(rem)) << seed;
        // Checks the reference itself: the message followed by the remainder must be a multiple of
        // g.
        EXPECT_TRUE(CodewordDivides(kF9, sym, rem, g));
    }
}

TEST(CalcSpare, PacksHighestSymbolFirstAndComplementsWhenAsked)
{
    unsigned int sym[8] = {0, 0, 0, 0, 0, 0, 0, 0x1FF};  // r7 all ones
    Bytes sector(528, 0x11);
    // A first argument of 0 complements the packed bits, 1 leaves them as they are. Four pairs are
    // eight symbols, 72 bits, which fill bytes 519 to 527 exactly.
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
        // Each data byte is one 10-bit symbol with its upper two bits 0, and the first byte has
        // the highest degree.
        std::vector<std::uint32_t> msg(d.begin(), d.end());
        const Poly rem = Remainder(kF10, msg, g);
        Bytes expected(10, 0);
        for (std::size_t k = 0; k < 8; ++k)
            for (int b = 0; b < 10; ++b)
                if ((rem[k] >> b) & 1u) {
                    // The lowest-degree symbol goes first, uncomplemented: k = 3, b = 5 is stream
                    // bit 35, which is byte 4 bit 3.
                    const std::size_t pos = 10 * k + static_cast<std::size_t>(b);
                    expected[pos / 8] |= static_cast<std::uint8_t>(1u << (pos % 8));
                }
        // The fill is nonzero so that bits merged into old content, or bytes left unwritten, would
        // show.
        Bytes out(10, 0xEE);
        codes::Rs520CheckBytes(d.data(), out.data());
        EXPECT_EQ(out, expected) << seed;
        EXPECT_TRUE(CodewordDivides(kF10, msg, rem, g));
    }
}

TEST(ReedSolomonEncoder, LargeFieldsAndOtherFirstRoots)
{
    // GF(2^13): a field outside the compiled codes, its table built at run time.
    const Field f13{13, 0x201B};
    // Called without a polynomial, Create has to pick the 0x201B of f13, or the generators below
    // differ.
    const auto field = codes::BinaryGaloisField::Create(13);
    ASSERT_TRUE(field);
    const ReedSolomonEncoder enc(*field, 6, 0);
    const Poly g = ProductOfRoots(f13, 6, 0);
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
    // With the third argument true the bits are complemented. The first nine bits are d[0] and the
    // lowest bit of d[1].
    EXPECT_EQ(one[0], static_cast<std::uint16_t>((~(d[0] | d[1] << 8)) & 0x1FF));
}

TEST(ReedSolomonEncoder, SystemBlockGeneratorInLogForm)
{
    // GF(2^10), roots alpha^0 ... alpha^5: after the leading 1, highest
    // degree first, alpha^966, alpha^303, alpha^603, alpha^308, alpha^976, alpha^15.
    const ReedSolomonEncoder enc(*codes::BinaryGaloisField::Create(10, 0x409), 6, 0);
    // Highest degree first, so logs[k] belongs to coefficient 5 - k. The constant term is the
    // product of the roots, whose exponents add up: 0 + 1 + 2 + 3 + 4 + 5 = 15.
    const std::uint32_t logs[6] = {966, 303, 603, 308, 976, 15};
    ASSERT_EQ(enc.Generator().size(), 7u);
    EXPECT_EQ(enc.Generator()[6], 1u);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(enc.Generator()[5 - k], kF10.Pow(logs[k])) << k;
    // Eight zero check bytes for a zero sector: the remainder of 0 is 0.
    std::vector<std::uint16_t> zeros(520, 0), rem(6, 0xFFFF);
    enc.Encode(zeros, rem);
    EXPECT_EQ(rem, std::vector<std::uint16_t>(6, 0));
}

// The packed register with compiled and run-time tables, one to three
// symbols a step, and the log form of a code past 128 bits, against long
// division: whole messages, symbol by symbol (read between steps, with
// symbols still gathered) and in pieces.
TEST(ReedSolomonEncoder, EveryFormAgreesWithDivision)
{
    // packed is expected when all check symbols fit in 128 bits: 16 of 8 bits just do, 12 of 13
    // bits (156) do not. symbolsPerStep is compared for packed cases only.
    struct Case {
        Field f;
        unsigned checks;
        unsigned firstRoot;
        bool packed;
        bool compiled;
        unsigned symbolsPerStep;
    } cases[] = {
        {kF9, 8, 1, true, true, 3},
        {kF10, 8, 1, true, true, 3},
        {kF10, 6, 0, true, true, 3},
        {{13, 0x201B}, 6, 0, true, false, 2},
        {{8, 0x11D}, 16, 0, true, false, 3},
        {{13, 0x201B}, 12, 1, false, false, 1},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.f.m) + "/" + std::to_string(c.checks);
        const ReedSolomonEncoder enc(*codes::BinaryGaloisField::Create(c.f.m, c.f.poly), c.checks, c.firstRoot);
        EXPECT_EQ(enc.Packed(), c.packed) << name;
        EXPECT_EQ(enc.TableCompiled(), c.compiled) << name;
        if (c.packed) {
            EXPECT_EQ(enc.SymbolsPerStep(), c.symbolsPerStep) << name;
            EXPECT_LE(enc.TableBytes(), 16u * 1024) << name;
        }
        const Poly g = ProductOfRoots(c.f, c.checks, c.firstRoot);
        ASSERT_EQ(enc.Generator().size(), g.size()) << name;
        std::mt19937 gen(c.f.m * 100 + c.checks);
        // Lengths 1, 2, 4 and 5 end in the middle of a three-symbol step; 300 is made of whole
        // steps of either two or three.
        for (std::size_t len : {1, 2, 4, 5, 300}) {
            std::vector<std::uint32_t> msg(len);
            std::vector<std::uint16_t> msg16(len);
            for (std::size_t i = 0; i < len; ++i)
                msg16[i] = static_cast<std::uint16_t>(msg[i] = gen() & ((1u << c.f.m) - 1));
            std::vector<std::uint16_t> rem(c.checks);
            enc.Encode(msg16, rem);
            const Poly ref = Remainder(c.f, msg, g);
            for (std::size_t j = 0; j < c.checks; ++j) EXPECT_EQ(rem[j], ref[j]) << name << " length " << len;

            ReedSolomonEncoder::Register single(enc), pieces(enc);
            for (std::size_t i = 0; i < len; ++i) {
                single.Push(msg16[i]);
                // Reading must not disturb the register: the pushes go on after it and the final
                // remainder still has to match. Six symbols pass through each fill level of a
                // three-symbol step twice.
                if (i < 6) {
                    single.Read(rem);
                    const Poly prefix =
                        Remainder(c.f, std::vector<std::uint32_t>(msg.begin(), msg.begin() + i + 1), g);
                    for (std::size_t j = 0; j < c.checks; ++j)
                        EXPECT_EQ(rem[j], prefix[j]) << name << " after " << i + 1 << " symbols";
                }
            }
            single.Read(rem);
            for (std::size_t j = 0; j < c.checks; ++j) EXPECT_EQ(rem[j], ref[j]) << name << " symbol by symbol";
            const std::span<const std::uint16_t> all(msg16);
            // At length 1 the second piece is empty and must change nothing; at the other lengths
            // it starts one symbol into the message.
            pieces.Push(all.first(1));
            pieces.Push(all.subspan(1));
            pieces.Read(rem);
            for (std::size_t j = 0; j < c.checks; ++j) EXPECT_EQ(rem[j], ref[j]) << name << " in pieces";
        }
    }
}

}  // namespace
