#include "BitAddressCodes.h"

#include <gtest/gtest.h>

#include "CodeTestUtil.h"

namespace {

using codetest::OneBit;
using codetest::RandomBytes;
using Bytes = std::vector<std::uint8_t>;

int Parity(std::uint32_t v)
{
    int p = 0;
    for (; v; v >>= 1) p ^= static_cast<int>(v & 1u);
    return p;
}

std::uint16_t RefCode16(const Bytes& d)
{
    std::uint32_t code = 0;
    for (std::uint32_t k = 0; k < 2048; ++k)
        if ((d[k / 8] >> (k % 8)) & 1u)
            code ^= (k & 0x7FF) | (((k & 3u) ^ 3u) << 12) | static_cast<std::uint32_t>(1 ^ Parity(k >> 2)) << 15;
    return static_cast<std::uint16_t>(code);
}

std::uint32_t RefCode32(const Bytes& d)
{
    std::uint32_t code = 0;
    for (std::uint32_t k = 0; k < d.size() * 8; ++k)
        if ((d[k / 8] >> (k % 8)) & 1u) code ^= 0xFFFFu * (k + 1);  // the multiplicative form
    return code;
}

TEST(BitAddressCode16, WorkedExamples)
{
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
    EXPECT_FALSE(codes::BitAddressCode32(Bytes(8193, 0)).has_value());
}

}  // namespace
