// The BCH spare-area codes the schemes write, each a thin packer over the
// shared encoder (Bch.h): message bit order, byte order and parity layout.
#pragma once
#include <array>
#include <cstdint>

namespace codes {
class BchEncoder;

// GF(2^13), x^13 + x^4 + x^3 + x + 1, t = 8: 104 parity bits.
const BchEncoder& Bch13T8Encoder();
// GF(2^13), x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1, t = 4: 52 parity bits.
const BchEncoder& Bch13T4Encoder();
}  // namespace codes

// 13 parity bytes of 512 data bytes, data and parity most significant bit
// first (bit 7 of data byte 0 is the highest coefficient). Only m = 13,
// t = 8 and length 512 are supported: anything else returns -1 and writes
// nothing; success returns 0.
int bch_ecc(unsigned char* data, int length, unsigned char* parity, int m, int t);

// t = 4 code over GF(2^13) of dataBytes bytes (most significant bit first):
// 52 parity bits from x^51 down, four 0 bits, then 0 bytes up to
// parityBytes. dataBytes must fit the code (1 ... 1017) and parityBytes be
// at least 7; otherwise -1 and nothing written; 0 on success.
int BCH_4bits_m13(const unsigned char* data, unsigned char* parity, int dataBytes, int parityBytes);

// Parameters of the t = 8 code over GF(2^13) for 512-byte sectors
// (n = 4200 bits, k = 4096 bits, 104 check bits in 13 bytes).
struct codeparams {
    int m;
    int t;
    int n;
    int k;
    int degree;
    int parityBytes;
    int fieldOrder;                         // 2^m - 1
    std::array<unsigned char, 13> genpoly;  // x^103 ... x^0 of g(x), x^104 implied
    const codes::BchEncoder* encoder;       // byte-step tables
};
// The programmer only encodes; the record exists so callers keep the usual
// initialisation shape.
struct decparams {};

void initialize_BCH(codeparams* cp, decparams* dp);
// parity13 = M(x) x^104 mod g(x) over 512 data bytes, both most
// significant bit first. cp must come from initialize_BCH.
void bch_compute_checks(const codeparams* cp, const unsigned char* data, unsigned char* parity13);

// 13 parity bytes of 515 bytes taken in the order 1, 0, 3, 2, ..., 511, 510
// (the data swapped in pairs), then 514, 513, 512, each byte least
// significant bit first, the first bit being the highest coefficient;
// parity byte k bit b = coefficient of x^(8k + b). len must be 515;
// otherwise -1 and nothing written; 0 on success.
int Ecc_13B_BCH(const unsigned char* in, unsigned char* parity13, int len);
