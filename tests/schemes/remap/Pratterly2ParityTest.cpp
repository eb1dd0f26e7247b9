// The Pratterly2 parity code against worked values and a direct loop over
// the bits, for the two lengths the layouts use (4 and 128 bytes).
#include <gtest/gtest.h>

#include <random>

#include "Pratterly2Parity.h"
#include "Pratterly2SchemeBase.h"
#include "Pratterly2TestUtil.h"

namespace {

using pratterlytest::Bytes;
using pratterlytest::ReferenceParity;

std::array<std::uint8_t, 4> Code(const Bytes& d)
{
    std::array<std::uint8_t, 4> c{};
    codes::Pratterly2ParityBytes(d, c.data());
    return c;
}

struct Worked {
    const char* name;
    std::size_t length;
    std::size_t byte;   // the only set bit's byte (length: none set)
    unsigned bit;
    std::uint8_t fill;
    std::array<std::uint8_t, 4> code;
};

// Hand-worked: a lone bit at address A gives P1 for A's set bits and P0
// for its clear ones; unreached byte-index bits give 0 0.
const Worked kWorked[] = {
    {"zeros_4", 4, 4, 0, 0x00, {0, 0, 0, 0}},
    {"zeros_128", 128, 128, 0, 0x00, {0, 0, 0, 0}},
    {"ones_4", 4, 4, 0, 0xFF, {0, 0, 0, 0}},
    {"ones_128", 128, 128, 0, 0xFF, {0, 0, 0, 0}},
    {"bit0_byte0_4", 4, 0, 0, 0x00, {0x00, 0x15, 0x00, 0x05}},
    {"bit0_byte0_128", 128, 0, 0, 0x00, {0x00, 0x15, 0x15, 0x55}},
    {"bit7_byte3_4", 4, 3, 7, 0x00, {0x00, 0x2A, 0x00, 0x0A}},
    {"bit7_byte127_128", 128, 127, 7, 0x00, {0x00, 0x2A, 0x2A, 0xAA}},
    {"bit2_byte64_128", 128, 64, 2, 0x00, {0x00, 0x19, 0x25, 0x55}},
};

class Pratterly2ParityWorked : public ::testing::TestWithParam<Worked> {};

TEST_P(Pratterly2ParityWorked, GivesTheWorkedCode)
{
    const Worked& w = GetParam();
    Bytes d(w.length, w.fill);
    if (w.byte < w.length) d[w.byte] = static_cast<std::uint8_t>(1u << w.bit);
    EXPECT_EQ(Code(d), w.code);
    EXPECT_EQ(ReferenceParity(d.data(), d.size()), w.code);
    EXPECT_EQ(Pratterly2SchemeBase::tools_calculate_ecc(d.data(), static_cast<std::uint32_t>(d.size())),
              pratterlytest::GetBe(w.code.data()));
}

INSTANTIATE_TEST_SUITE_P(Values, Pratterly2ParityWorked, ::testing::ValuesIn(kWorked),
                         [](const ::testing::TestParamInfo<Worked>& i) { return i.param.name; });

TEST(Pratterly2Parity, EverySingleBitAndRandomStringsMatchTheBitLoop)
{
    std::mt19937 rng(33);
    for (std::size_t length : {4u, 128u}) {
        for (std::size_t i = 0; i < length; ++i)
            for (unsigned b = 0; b < 8; ++b) {
                Bytes d(length, 0);
                d[i] = static_cast<std::uint8_t>(1u << b);
                ASSERT_EQ(Code(d), ReferenceParity(d.data(), length)) << length << " byte " << i << " bit " << b;
            }
        for (int n = 0; n < 200; ++n) {
            Bytes d(length);
            for (auto& x : d) x = static_cast<std::uint8_t>(rng());
            const auto c = Code(d);
            ASSERT_EQ(c, ReferenceParity(d.data(), length)) << length << " run " << n;
            // Byte 0 and the top bits of bytes 1 and 2 are never used.
            ASSERT_EQ(c[0], 0);
            ASSERT_EQ(c[1] & 0xC0, 0);
            ASSERT_EQ(c[2] & 0xC0, 0);
            if (length == 4) {
                ASSERT_EQ(c[2], 0);
                ASSERT_EQ(c[3] & 0xF0, 0);
            }
        }
    }
}

}  // namespace
