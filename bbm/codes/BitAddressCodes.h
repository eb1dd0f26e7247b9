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

// The 4-byte sector code of the MPF MECC tables over bytes 0 .. 511 of
// `sector`: NOT((A << 16) | B), A the XOR of the addresses k of the set
// bits, B that of 0xFFF - k, so the complement of BitAddressCode32 with
// bits 12 .. 15 cleared. Written most significant byte first to code[0 .. 3];
// `offset` is not used (the code always covers the first 512 bytes).
void ComputeECC_V1(const unsigned char* sector, unsigned char* code, int offset);

}  // namespace codes
