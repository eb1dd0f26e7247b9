/*
 * Checks the 16-bit and 32-bit bit-address codes on single set bits, then against bit-serial
 * references on seeded random data. A set bit contributes a word built from its address k and the
 * words are XORed, so a one-bit buffer shows a single word on its own.
 */
#include "BitAddressCodes.h"

#include <gtest/gtest.h>

#include "BitAddressReference.h"
#include "CodeTestUtil.h"

namespace {

using codetest::OneBit;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;
using codetest::bitaddressref::RefCode16;
using codetest::bitaddressref::RefCode32;

TEST(BitAddressCode16, WorkedExamples)
{
    // Byte 1 bit 0 has k = 8: 0x0008 for the address, 0x3000 for its inverted low two bits, and no
    // bit 15 because k >> 2 = 2 has odd parity, which gives 0x3008.
    struct Case {
        Bytes data;
        std::uint16_t expected;
    } cases[] = {
        {Bytes(256, 0), 0x0000},
        {OneBit(256, 0, 0), 0xB000},
        {OneBit(256, 255, 7), 0x07FF},
        {OneBit(256, 1, 0), 0x3008},
    };
    for (const auto& c : cases) EXPECT_EQ(codes::BitAddressCode16(c.data.data()), c.expected);
}

TEST(BitAddressCode16, AgreesWithTheBitwiseDefinition)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        const Bytes d = RandomBytes(seed, 256);
        const std::uint16_t code = codes::BitAddressCode16(d.data());
        EXPECT_EQ(code, RefCode16(d)) << seed;
        EXPECT_EQ(code & 0x4800u, 0u);  // bits 11 and 14 never set
    }
    const Bytes erased(256, 0xFF);
    EXPECT_EQ(codes::BitAddressCode16(erased.data()), RefCode16(erased));
}

TEST(BitAddressCode32, WorkedExamples)
{
    EXPECT_EQ(codes::BitAddressCode32(OneBit(2048, 0, 0)), 0x0000FFFFu);
    // 0xFFFF * (k + 1) holds k in the high half and its complement in the low half, so k = 1 gives
    // 0x0001 and 0xFFFE.
    EXPECT_EQ(codes::BitAddressCode32(OneBit(2048, 0, 1)), 0x0001FFFEu);
    EXPECT_EQ(codes::BitAddressCode32(Bytes(2048, 0)), 0u);
}

TEST(BitAddressCode32, AgreesWithTheBitwiseDefinition)
{
    for (std::size_t n : {std::size_t{4}, std::size_t{2048}, std::size_t{8192}}) {
        const Bytes d = RandomBytes(static_cast<std::uint32_t>(n), n);
        EXPECT_EQ(codes::BitAddressCode32(d), RefCode32(d)) << n;
    }
}

TEST(BitAddressCode32, RefusesAreasWhoseBitAddressesExceed16Bits)
{
    // 8192 bytes end at k = 65535, the last address a 16-bit half can hold.
    EXPECT_FALSE(codes::BitAddressCode32(Bytes(8193, 0)).has_value());
}

}  // namespace
