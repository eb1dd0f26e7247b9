// Line/column parity (Hamming) codes. Every data bit has an address: its
// bit number within the byte (address bits 0-2) and the byte's index as
// seen through an address mapping (address bits 3 and up). For each address
// bit a the code takes two parities: P1(a) over the data bits whose address
// has bit a set, P0(a) over those with it clear. One pass gives them all;
// each named code below only picks, orders and complements the pairs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace codes {

// How a byte's position becomes the line part of the bit address.
enum class HammingMap {
    Bytes,        // byte i has line address i (also 16-bit words read low byte first)
    Words16Be,    // 16-bit words read high byte first: byte i has line address i ^ 1
    Words32Be,    // 32-bit words read high byte first (reversed groups): i ^ 3
    EvenBytes,    // only bytes 0, 2, 4, ...; byte 2j has line address j
    OddBytes,     // only bytes 1, 3, 5, ...; byte 2j + 1 has line address j
};

struct LineColumnParity {
    // Bit a = P1(a): XOR of the addresses of all set data bits.
    std::uint32_t odd = 0;
    // XOR of all data bits; P0(a) = P1(a) ^ total.
    bool total = false;

    bool P1(unsigned a) const { return ((odd >> a) & 1u) != 0; }
    bool P0(unsigned a) const { return P1(a) != total; }
};

LineColumnParity ComputeLineColumnParity(std::span<const std::uint8_t> data, HammingMap map);

// Pair m of the result holds P0 of addressBits[m] in bit 2m and P1 in bit
// 2m + 1; with invert every bit is complemented. At most 16 pairs.
std::uint32_t PackParityPairs(const LineColumnParity& p, std::initializer_list<unsigned> addressBits,
                              bool invert);

// The 3-byte layout of EccGen3: the pairs of line bits 0-8 (address bits
// 3-11), then of column bits 0-2, as PackParityPairs packs them; bits 0-7
// in out[0], 8-15 in out[1], 16-23 in out[2].
void PutEcc3Pairs(const LineColumnParity& p, bool invert, std::uint8_t out[3]);

// XOR of the 8 bits of b.
bool ByteParity(std::uint8_t b);

}  // namespace codes

// The result of EccGen3 and make_ecc_512, overwritten by every call.
extern unsigned char ecc_gen[3];

// 3-byte code of a 512-byte sector: ecc_gen[0] the pairs of line bits 0-3,
// ecc_gen[1] of line bits 4-7, ecc_gen[2] of line bit 8 then column bits
// 0-2 (P0 in the lower bit of each pair); complemented when `complement`.
void EccGen3(const unsigned char* sector, bool complement);

// The same layout over the sector read as 128 big-endian 32-bit words
// (bit c of word w has address 32w + c); never complemented.
void make_ecc_512(unsigned char* sector);

// i.MX NFC code of 512 bytes: 24 bits, pairs of line bits 1-8, column bits
// 0-2, line bit 0, every parity complemented.
unsigned long make_ecc_512byte(const unsigned char* data);
// The same rule over 3 bytes: 10 bits, pairs of line bit 1, column bits
// 0-2, line bit 0.
unsigned long make_ecc_3byte(const unsigned char* data);
// bits[k] = bit k of b (k = 0 ... 7), bits[8] = XOR of the eight.
void parity_code(unsigned char b, int bits[9]);

// SmartMedia code of 256 bytes, every parity complemented: `second` holds
// the pairs of line bits 0-3, `first` of line bits 4-7, `third` the column
// pairs in bits 2-7 and 1 in bits 0 and 1.
void SmartMediaEcc21(const unsigned char* data256, unsigned char* first, unsigned char* second,
                     unsigned char* third);
