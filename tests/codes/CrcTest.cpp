/*
 * Tests the parameterised CRC engine and the separate CRC-32 variant that presets its register
 * from the first message word. Published check values pin the parameter conventions, and
 * bit-serial references then cover random data, odd widths and several lengths. An engine is
 * created from parameters, which can fail, and then used either in one call or through start,
 * update and finish.
 */
#include "Crc.h"

#include <gtest/gtest.h>

#include <string_view>

#include "CodeTestUtil.h"
#include "CrcReference.h"

namespace {

using codes::Crc;
using codes::CrcParams;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;
using codetest::crcref::RefCrc;
using codetest::crcref::RefPresetFirstWord;

// The view carries its own length, so the literal's terminating zero is left out and "123456789"
// gives nine bytes.
Bytes Ascii(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

TEST(Crc, CatalogueCheckValues)
{
    struct Case {
        const char* name;
        // Listed as width, polynomial without its top term, initial register, reflected flag and
        // final XOR.
        CrcParams params;
        std::uint32_t check;  // over the ASCII digits 1 to 9
    } cases[] = {
        {"CRC-32", codes::kCrc32Ieee, 0xCBF43926},
        {"CRC-32/MPEG-2", {32, 0x04C11DB7, 0xFFFFFFFF, false, 0}, 0x0376E6E7},
        {"CRC-16/ARC", {16, 0x8005, 0, true, 0}, 0xBB3D},
        {"CRC-16/UMTS", {16, 0x8005, 0, false, 0}, 0xFEE8},
        {"CRC-16/XMODEM", {16, 0x1021, 0, false, 0}, 0x31C3},
        {"CRC-24/OPENPGP", {24, 0x864CFB, 0xB704CE, false, 0}, 0x21CF02},
        {"CRC-8/SMBUS", {8, 0x07, 0, false, 0}, 0xF4},
        {"CRC-5/USB", {5, 0x05, 0x1F, true, 0x1F}, 0x19},
    };
    for (const auto& c : cases) {
        const auto crc = Crc::Create(c.params);
        ASSERT_TRUE(crc) << c.name;
        EXPECT_EQ(crc->Compute(Ascii("123456789")), c.check) << c.name;
    }
}

TEST(Crc, ListPageCrc16WorkedExample)
{
    const auto crc = Crc::Create(codes::kCrc16Poly8005Init4F4E);
    ASSERT_TRUE(crc);
    EXPECT_EQ(crc->Compute(Bytes{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00}), 0xF734u);
}

TEST(Crc, TableFormAgreesWithTheShiftRegister)
{
    // Widths 12, 7 and 3 are not whole bytes, and the last two are narrower than one input byte,
    // where a byte-wise table step is easiest to get wrong.
    const CrcParams params[] = {
        codes::kCrc32Ieee, codes::kCrc16Poly8005Init4F4E, codes::kCrc32Poly00011021Reflected,
        {32, 0x04C11DB7, 0, false, 0}, {12, 0x80F, 0x123, false, 0x5}, {7, 0x09, 0x7F, true, 0},
        {3, 0x3, 0x7, false, 0}};
    for (const auto& p : params) {
        const auto crc = Crc::Create(p);
        ASSERT_TRUE(crc);
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            // Lengths run from 103 to 503 and are all odd, so each message leaves a tail after any
            // multi-byte step.
            const Bytes d = RandomBytes(seed, 100 * seed + 3);
            EXPECT_EQ(crc->Compute(d), RefCrc(p, d)) << "width " << p.width << " seed " << seed;
        }
    }
}

TEST(Crc, ReflectedRegisterStartingAtOneIsTheDocumentedBitwiseLoop)
{
    // r = 1; for each bit from bit 0: r = (r >> 1) ^ 0x84088000 if (r ^ bit) is odd.
    auto loop = [](const Bytes& d) {
        // The loop shifts right, so it needs the polynomial bit-reversed: bits 16, 12, 5 and 0 of
        // 0x00011021 land on 15, 19, 26 and 31, which is 0x84088000.
        std::uint32_t r = 1;
        for (std::uint8_t byte : d)
            for (int i = 0; i < 8; ++i) r = ((r ^ (byte >> i)) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
        return r;
    };
    const auto crc = Crc::Create(codes::kCrc32Poly00011021Reflected);
    ASSERT_TRUE(crc);
    Bytes list(2040, 0xFF);
    list[0] = list[1] = 0x00;  // an empty bad-block list
    EXPECT_EQ(crc->Compute(list), loop(list));
    for (std::uint32_t seed = 10; seed < 15; ++seed) {
        const Bytes d = RandomBytes(seed, 2040);
        EXPECT_EQ(crc->Compute(d), loop(d));
    }
}

TEST(Crc, StreamingEqualsOneShot)
{
    const auto crc = Crc::Create(codes::kCrc32Ieee);
    const Bytes d = RandomBytes(3, 4320);
    const std::span<const std::uint8_t> all(d);
    // The running value lives with the caller, not in the engine. Pieces must be fed in message
    // order, and Finish comes once, after the last piece.
    std::uint32_t s = crc->Start();
    s = crc->Update(s, all.first(1000));
    s = crc->Update(s, all.subspan(1000));
    EXPECT_EQ(crc->Finish(s), crc->Compute(d));
}

TEST(Crc, RejectsWidthsOutsideOneTo32)
{
    EXPECT_FALSE(Crc::Create({0, 1, 0, false, 0}));
    EXPECT_FALSE(Crc::Create({33, 1, 0, false, 0}));
}

TEST(Crc32PresetFirstWord, AgreesWithTheBitSerialDefinition)
{
    // An empty list page: magic, count 0, end magic, then 0xFF.
    Bytes page(4096, 0xFF);
    // The magics and the count are stored low byte first, so the first word the code reads from
    // the page is 0xCEFAADBA.
    const std::uint8_t head[] = {0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
    std::copy(std::begin(head), std::end(head), page.begin());
    EXPECT_EQ(codes::Crc32PresetFirstWord(page), RefPresetFirstWord(page));
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        // The shortest length is 101 and four bytes is the minimum, so each message has bits to
        // shift in after the preset.
        const Bytes d = RandomBytes(seed, 4 + 97 * seed);
        EXPECT_EQ(codes::Crc32PresetFirstWord(d), RefPresetFirstWord(d)) << seed;
    }
    // Four bytes only: the complement of the preset complemented back.
    EXPECT_EQ(codes::Crc32PresetFirstWord(Bytes{0x12, 0x34, 0x56, 0x78}), 0x12345678u);
}

TEST(Crc32PresetFirstWord, DiffersFromThePublishedCrc32)
{
    // The final XOR of all ones matches the closing complement of the preset form, so that is not
    // the difference. The preset form omits the 32 zero bits that a standard CRC implies after the
    // message; with four zero bytes appended to its input the two would agree.
    const auto mpeg2 = Crc::Create({32, 0x04C11DB7, 0xFFFFFFFF, false, 0xFFFFFFFF});
    const Bytes d = Ascii("123456789");
    EXPECT_NE(codes::Crc32PresetFirstWord(d), mpeg2->Compute(d));
}

TEST(Crc32PresetFirstWord, NeedsFourBytes)
{
    // The first four bytes form the preset, so a shorter message has no code and yields an empty
    // result.
    EXPECT_FALSE(codes::Crc32PresetFirstWord(Bytes{1, 2, 3}).has_value());
}

TEST(Crc, SchemeChecksUseCompiledTables)
{
    for (const CrcParams& p : {codes::kCrc32Ieee, codes::kCrc16Poly8005Init4F4E, codes::kCrc32Poly00011021Reflected,
                               CrcParams{32, 0x04C11DB7, 0, false, 0}})
        EXPECT_TRUE(Crc::Create(p)->TablesCompiled()) << p.width << " " << p.poly;
    // The same 12-bit parameters pass the shift register comparison above, so a false answer here
    // does not mean a wrong CRC.
    EXPECT_FALSE(Crc::Create({12, 0x80F, 0x123, false, 0x5})->TablesCompiled());
}

}  // namespace
