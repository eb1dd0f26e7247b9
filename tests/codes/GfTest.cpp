#include "Gf.h"

#include <gtest/gtest.h>

namespace {

using codes::BinaryGaloisField;

// Schoolbook carry-less product with reduction, written here on its own.
std::uint32_t SlowMul(std::uint32_t a, std::uint32_t b, std::uint32_t poly, unsigned m)
{
    std::uint64_t p = 0;
    for (unsigned i = 0; i < 16; ++i)
        if ((b >> i) & 1u) p ^= std::uint64_t{a} << i;
    for (int d = 31; d >= static_cast<int>(m); --d)
        if ((p >> d) & 1u) p ^= std::uint64_t{poly} << (d - static_cast<int>(m));
    return static_cast<std::uint32_t>(p);
}

TEST(BinaryGaloisField, DefaultPolynomialsArePrimitive)
{
    const std::uint32_t expected[] = {0x7,   0xB,   0x13,  0x25,   0x43,   0x89,   0x11D, 0x211,
                                      0x409, 0x805, 0x1053, 0x201B, 0x4443, 0x8003, 0x1100B};
    for (unsigned m = 2; m <= 16; ++m) {
        EXPECT_EQ(codes::DefaultPrimitivePolynomial(m), expected[m - 2]) << m;
        const auto f = BinaryGaloisField::Create(m);
        ASSERT_TRUE(f) << m;
        EXPECT_EQ(f->Size(), 1u << m);
    }
    EXPECT_EQ(codes::DefaultPrimitivePolynomial(1), 0u);
    EXPECT_EQ(codes::DefaultPrimitivePolynomial(17), 0u);
}

TEST(BinaryGaloisField, RefusesPolynomialsThatAreNotPrimitive)
{
    EXPECT_FALSE(BinaryGaloisField::Create(4, 0x1F));   // irreducible, but x has order 5
    EXPECT_FALSE(BinaryGaloisField::Create(4, 0x15));   // reducible
    EXPECT_FALSE(BinaryGaloisField::Create(9, 0x409));  // wrong degree
    EXPECT_FALSE(BinaryGaloisField::Create(1));
}

TEST(BinaryGaloisField, ArithmeticAgreesWithTheCarrylessProduct)
{
    for (unsigned m : {9u, 10u, 13u}) {
        const auto f = BinaryGaloisField::Create(m);
        ASSERT_TRUE(f);
        const std::uint32_t poly = f->Polynomial();
        for (std::uint32_t a = 0; a < f->Size(); a += 37)
            for (std::uint32_t b = 0; b < f->Size(); b += 53) {
                const std::uint32_t p = SlowMul(a, b, poly, m);
                ASSERT_EQ(f->Multiply(a, b), p) << m << " " << a << " " << b;
                ASSERT_EQ(codes::GfMultiplyPlain(a, b, poly, m), p);
                if (b != 0) {
                    ASSERT_EQ(f->Divide(p, b), a);
                }
            }
        // alpha = x; exponents wrap at the group order.
        EXPECT_EQ(f->AlphaFromIndex(1), 2u);
        EXPECT_EQ(f->AlphaFromIndex(f->Size() - 1), 1u);
        EXPECT_EQ(f->Log(f->AlphaFromIndex(123)), 123u);
    }
}

TEST(BinaryGaloisField, OrderIsTheDegree)
{
    EXPECT_EQ(BinaryGaloisField::Order(0x409), 10);
    EXPECT_EQ(BinaryGaloisField::Order(1), 0);
    EXPECT_EQ(BinaryGaloisField::Order(0), -1);
}

}  // namespace
