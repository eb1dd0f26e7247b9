// The t = 4 BCH code of the Broadcom-style NAND controller and the spare
// chunks it fills, plus the CRC-32 of UBI headers.
//
// Code: GF(2^14), x^14 + x^12 + x^11 + x + 1, t = 4, a 56-bit remainder.
// Message: the 512 sector bytes followed by nine 0xFF bytes, bit 7 of the
// first byte the highest coefficient; the 56 parity bits from x^55 down,
// packed most significant bit first into 7 bytes.
//
// Spare chunk layout (one 16-byte chunk per 512-byte sector s):
//
//   spare 16s + 0 .. 16s + 8    0xFF
//   spare 16s + 9 .. 16s + 15   the sector's 7 code bytes
#pragma once
#include <cstdint>


namespace codes {
class BchEncoder;

const BchEncoder& Bch14T4Encoder();

inline constexpr std::uint32_t kBrcmSectorBytes = 512;
inline constexpr std::uint32_t kBrcmPadBytes = 9;      // 0xFF bytes after the sector
inline constexpr std::uint32_t kBrcmCodeBytes = 7;
inline constexpr std::uint32_t kBrcmChunkBytes = 16;   // spare bytes per sector
inline constexpr std::uint32_t kBrcmCodeOffset = 9;    // code bytes inside a chunk

// The 7 code bytes of one 512-byte sector.
void BrcmBch4Sector(const std::uint8_t* sector, std::uint8_t* ecc);

// Spare chunks needed for mainBytes of main area (a partial last sector
// counts, its missing bytes taken as 0xFF).
inline std::uint32_t BrcmBch4Chunks(std::uint32_t mainBytes)
{
    return (mainBytes + kBrcmSectorBytes - 1) / kBrcmSectorBytes;
}

// Writes the code of every sector of main[0 .. mainBytes) into its chunk of
// spare (BrcmBch4Chunks(mainBytes) * 16 bytes, the caller's room); the
// other chunk bytes are left as they are.
void BrcmBch4FillSpare(const std::uint8_t* main, std::uint32_t mainBytes, std::uint8_t* spare);

}  // namespace codes
