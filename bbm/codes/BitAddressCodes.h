// Codes made by XOR-ing a pattern derived from the address k = 8 x byte
// index + bit number (bit 0 = least significant) of every set data bit.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace codes {

// 16-bit code of one 256-byte unit: XOR over the set bits k of
//   k (bits 0-10) | ((k & 3) ^ 3) << 12 | (1 ^ parity(k >> 2)) << 15.
// Bits 11 and 14 are always 0; an all-zero unit gives 0.
std::uint16_t BitAddressCode16(const std::uint8_t* unit256);

// 32-bit code: XOR over the set bits k of (k << 16) | (0xFFFF - k).
// Defined while every k fits 16 bits, so data.size() must be at most 8192.
std::optional<std::uint32_t> BitAddressCode32(std::span<const std::uint8_t> data);

}  // namespace codes
