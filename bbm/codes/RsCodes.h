// The Reed-Solomon spare-area codes the schemes write, as packers over the
// shared encoder (ReedSolomon.h).
#pragma once
#include <array>
#include <cstdint>

namespace codes {
class ReedSolomonEncoder;

// GF(2^9), x^9 + x^4 + 1, roots alpha ... alpha^8 (t = 4).
const ReedSolomonEncoder& Rs9T4Encoder();
// GF(2^10), x^10 + x^3 + 1, roots alpha ... alpha^8 (t = 4).
const ReedSolomonEncoder& Rs10T4Encoder();

// RS(520, 512) over GF(2^10) of one 512-byte sector, each byte one symbol
// (byte 0 the highest-degree coefficient): the check symbols r0 ... r7
// (r0 the coefficient of x^0) packed least significant bit first into 80
// bits, r0 in bits 0-9, r1 in bits 10-19 ...; byte k = bits 8k ... 8k + 7.
void Rs520CheckBytes(const std::uint8_t* data512, std::uint8_t* out10);

}  // namespace codes

// Antilog and log tables of GF(2^9) with x^9 + x^4 + 1: dec2gf[i] = alpha^i
// (i = 0 ... 510) and dec2gf[511] = 1; gf2dec[x] = log(x) for x = 2 ... 511,
// gf2dec[1] = 511 and gf2dec[0] = 0.
extern const std::array<std::uint32_t, 512> dec2gf;
extern const std::array<std::uint32_t, 512> gf2dec;

// NFC sector code: in = 519 bytes (512 data and 7 spare bytes), complemented
// and cut into 9-bit symbols least significant bit first; the 9 check bytes
// go to out[7] ... out[15] (out[0] ... out[6] untouched). An erased sector
// gives nine 0xFF. Returns 0.
int calc_ecc(const unsigned char* in, unsigned char* out);

// Packs the 2n 9-bit symbols sym[2n-1], sym[2n-2], ..., sym[0] (in that
// order) least significant bit first into (9n)/4 bytes and stores them at
// sector[519] onward: complemented when `stored` is 0, as packed otherwise.
// Returns 0; -1 (nothing stored) for a null pointer or n outside 1 ... 8.
int calc_spare(char stored, int n, unsigned int* sym, unsigned char* sector);
