// Multi-byte fields of the pages the schemes build, stored by value in the
// byte order the on-device format names, whatever the host CPU's order,
// and read back the same way.
#pragma once
#include <cstdint>

inline void PutLe16(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLe32(std::uint8_t* at, std::uint32_t v)
{
    PutLe16(at, v);
    PutLe16(at + 2, v >> 16);
}

inline void PutBe16(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}

inline void PutBe32(std::uint8_t* at, std::uint32_t v)
{
    PutBe16(at, v >> 16);
    PutBe16(at + 2, v);
}

// Readers of the same fields: each byte taken by its place in the format.
inline std::uint16_t GetLe16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t GetLe32(const std::uint8_t* at)
{
    return GetLe16(at) | (static_cast<std::uint32_t>(GetLe16(at + 2)) << 16);
}

inline std::uint16_t GetBe16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

inline std::uint32_t GetBe32(const std::uint8_t* at)
{
    return (static_cast<std::uint32_t>(GetBe16(at)) << 16) | GetBe16(at + 2);
}
