// The BCH-4 code over GF(2^14) and the UBI CRC-32, each against a plain
// bit-serial statement of its rule written out here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "Bch.h"
#include "BrcmBch4.h"
#include "Crc.h"
#include "VeldoTestUtil.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using remaptest::kBch4Generator;

Bytes ReferenceBch(const Bytes& m) { return remaptest::ReferenceBch4(m); }

Bytes Code(const Bytes& sector)
{
    Bytes ecc(7, 0xEE);
    codes::BrcmBch4Sector(sector.data(), ecc.data());
    return ecc;
}

Bytes WithPad(Bytes sector)
{
    sector.insert(sector.end(), 9, 0xFF);
    return sector;
}

TEST(BrcmBch4, KnownAnswersOfTheRegister)
{
    struct Case {
        Bytes message;
        Bytes code;
    };
    Bytes oneAtEnd(521, 0x00);
    oneAtEnd.back() = 0x01;
    for (const Case& c : {Case{Bytes(521, 0x00), Bytes(7, 0x00)},
                          Case{Bytes(521, 0xFF), {0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0}},
                          Case{oneAtEnd, {0xB9, 0x8B, 0x3A, 0x06, 0x37, 0x5B, 0x75}}})
        EXPECT_EQ(ReferenceBch(c.message), c.code);
    // The sector form appends the nine 0xFF bytes itself.
    EXPECT_EQ(Code(Bytes(512, 0xFF)), (Bytes{0x5A, 0x5C, 0xA9, 0x0D, 0x3F, 0x49, 0xC0}));
}

TEST(BrcmBch4, RandomSectorsMatchTheBitSerialRegister)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 20; ++n) {
        Bytes s(512);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(Code(s), ReferenceBch(WithPad(s))) << n;
    }
}

// alpha, alpha^3, alpha^5, alpha^7 of GF(2^14) (x^14 + x^12 + x^11 + x + 1)
// are roots of the generator, which has degree 56.
TEST(BrcmBch4, GeneratorHasTheFourRoots)
{
    const codes::Gf2Poly& g = codes::Bch14T4Encoder().GeneratorPolynomial();
    EXPECT_TRUE(g == codes::Gf2Poly::FromBits(kBch4Generator));
    auto mul = [](std::uint32_t a, std::uint32_t b) {
        std::uint32_t r = 0;
        for (int i = 0; i < 14; ++i) {
            if (b >> i & 1u) r ^= a;
            a <<= 1;
            if (a & 0x4000u) a ^= 0x5803u;
        }
        return r;
    };
    for (std::uint32_t e : {1u, 3u, 5u, 7u}) {
        std::uint32_t root = 1;
        for (std::uint32_t i = 0; i < e; ++i) root = mul(root, 2);
        std::uint32_t sum = 0, power = 1;
        for (int i = 0; i <= 56; ++i) {
            if (kBch4Generator >> i & 1u) sum ^= power;
            power = mul(power, root);
        }
        EXPECT_EQ(sum, 0u) << "alpha^" << e;
    }
}

TEST(BrcmBch4, SpareChunksHoldEachSectorsCodeAtNine)
{
    std::mt19937 rng(3);
    for (std::uint32_t mainBytes : {512u, 2048u, 4096u, 1000u}) {
        Bytes main(mainBytes);
        for (auto& b : main) b = static_cast<std::uint8_t>(rng());
        const std::uint32_t chunks = (mainBytes + 511) / 512;
        Bytes spare(chunks * 16 + 4, 0xA5);
        codes::BrcmBch4FillSpare(main.data(), mainBytes, spare.data());
        for (std::uint32_t s = 0; s < chunks; ++s) {
            Bytes sector(512, 0xFF);
            for (std::uint32_t i = 0; i < 512 && s * 512 + i < mainBytes; ++i) sector[i] = main[s * 512 + i];
            const Bytes want = ReferenceBch(WithPad(sector));
            EXPECT_EQ(Bytes(spare.begin() + s * 16 + 9, spare.begin() + s * 16 + 16), want) << mainBytes << " " << s;
            EXPECT_EQ(Bytes(spare.begin() + s * 16, spare.begin() + s * 16 + 9), Bytes(9, 0xA5));
        }
        EXPECT_EQ(Bytes(spare.end() - 4, spare.end()), Bytes(4, 0xA5)) << mainBytes;
    }
}

TEST(UbiCrc, MatchesTheReflectedRegisterWithoutFinalInversion)
{
    const auto crc = codes::Crc::Create(codes::kCrc32Ubi);
    ASSERT_TRUE(crc);
    const Bytes check = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc->Compute(check), 0x340BC6D9u);   // the complement of the usual CRC-32 check value
    std::mt19937 rng(5);
    for (std::size_t n : {0u, 1u, 60u, 1000u}) {
        Bytes d(n);
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(crc->Compute(d), remaptest::UbiCrc(d.data(), d.size())) << n;
    }
}

}  // namespace
