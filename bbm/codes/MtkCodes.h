// The MTK spare-area codes: the 4-byte Hamming code of a 512-byte sector,
// the ECC2 codes of 256 and of 8 bytes, and the 16-bit spare sum. Both
// Hamming-style codes take the line/column parities of the shared pass
// (Hamming.h): column parities CP0..CP5 are P0/P1 of the bit-index bits,
// line parities LE(k)/LO(k) are P0/P1 of byte-index bit k.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace codes {

// ecc[0]: CP0, CP2, CP4, LE(0..4); ecc[1]: LE(5..8); ecc[2]: CP1, CP3,
// CP5, LO(0..4); ecc[3]: LO(5..8) (bits 0 up). Not complemented.
void MtkHammingEcc512(const std::uint8_t* sector512, std::uint8_t ecc[4]);

// ECC2 of 256 bytes, every parity complemented, unused bits 0:
// ecc[0]: LE(1..7); ecc[1]: LO(5..7), 0, CP0, CP2, CP4, LE(0);
// ecc[2]: CP1, CP3, CP5, LO(0..4).
void MtkEcc2Of256(const std::uint8_t* data256, std::uint8_t ecc[3]);
// ECC2 of 8 bytes, complemented: ecc[0]: CP0, CP2, CP4, LE(0..3), 0;
// ecc[1]: CP1, CP3, CP5, LO(0..3), 0.
void MtkEcc2Of8(const std::uint8_t* data8, std::uint8_t ecc[2]);

// Sum modulo 65536 of the first n - 1 little-endian 16-bit words of a
// spare area of n words (n = spareBytes / 2): the last word is where the
// sum goes.
std::uint16_t MtkSpareSum16(const std::uint8_t* spare, std::size_t spareBytes);

}  // namespace codes

// Entry n = XOR of the 8 bits of n.
inline constexpr std::array<unsigned char, 256> XORTable = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned n = 0; n < 256; ++n)
        for (unsigned b = 0; b < 8; ++b) t[n] = static_cast<unsigned char>(t[n] ^ ((n >> b) & 1u));
    return t;
}();
