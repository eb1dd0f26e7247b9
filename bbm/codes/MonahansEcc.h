// The Monahans spare-area codes. Both are line/column parity codes on the
// shared parity pass (Hamming.h); these adapters only pick the bit order of
// the data and the packing of the parities.
#pragma once

// 6 bytes of one 512-byte sector. The sector is read as 256 16-bit words,
// low byte first (width 1) or high byte first (width 2). The even and the
// odd bits of the words form two halves of 2048 bits; bit p of word i has
// the address (p / 2) + 8i inside its half h = p % 2. For address bit a
// (0 ... 10), P0(a, h) is bit 2a + h and P1(a, h) bit 22 + 2a + h of the
// 44-bit result, stored least significant byte first; never complemented.
//
//   ecc[0]  P0(0,0) P0(0,1) P0(1,0) ... P0(3,1)     (bit 0 first)
//   ecc[2]  ... P0(10,1) P1(0,0) P1(0,1)            (bits 4 ... 7)
//   ecc[5]  P1(9,0) P1(9,1) P1(10,0) P1(10,1) 0 0 0 0
//
// The answer carries nothing (0); widths other than 2 read as width 1.
int ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char width);

// The SmartMedia 3-byte code of 256 bytes: ecc[0] the pairs of line bits
// 7 ... 4, ecc[1] of line bits 3 ... 0 (P1 above P0), ecc[2] the column
// pairs 2 ... 0 in bits 7 ... 2 and 1 in bits 1 and 0; all complemented.
void Compute256(const unsigned char* data, unsigned char* ecc);

// 6 bytes of one 512-byte sector: for each 256-byte half h, Compute256 of
// the half with the bytes of every pair exchanged into ecc[3h ... 3h + 2].
void ECC_Monahans_2_3BByte(const unsigned char* data, unsigned char* ecc);
