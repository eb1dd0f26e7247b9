// Helpers shared by the code tests: reproducible random data and byte lists.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace codetest {

// mt19937 gives the same sequence on every platform, so failures reproduce.
inline std::vector<std::uint8_t> RandomBytes(std::uint32_t seed, std::size_t n)
{
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(gen() & 0xFFu);
    return v;
}

inline std::vector<std::uint8_t> Filled(std::size_t n, std::uint8_t value)
{
    return std::vector<std::uint8_t>(n, value);
}

// n zero bytes but bit `bit` of byte `byte`.
inline std::vector<std::uint8_t> OneBit(std::size_t n, std::size_t byte, unsigned bit)
{
    std::vector<std::uint8_t> v(n, 0);
    v[byte] = static_cast<std::uint8_t>(1u << bit);
    return v;
}

// "abc" followed by zero bytes up to n.
inline std::vector<std::uint8_t> Abc(std::size_t n)
{
    std::vector<std::uint8_t> v(n, 0);
    v[0] = 'a';
    v[1] = 'b';
    v[2] = 'c';
    return v;
}

inline std::string Hex(const std::uint8_t* p, std::size_t n)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string Hex(const std::vector<std::uint8_t>& v)
{
    return Hex(v.data(), v.size());
}

}  // namespace codetest
