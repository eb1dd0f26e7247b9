// The word-wise 24-bit line/column code of a 512-byte sector read as 128
// 32-bit words, most significant byte first: bit k of byte j of word w has
// address B = 32w + 8(3 - j) + k. Pair order by the bus width value (8:
// address bits 3-11 then 0-2; any other: 4-11 then 0-3), every parity
// complemented, pair m at bits 2m (P0) and 2m + 1 (P1) of a 24-bit value V:
//   ecc[0] = V bits 0-7, ecc[1] = bits 8-15, ecc[2] = bits 16-23.
// All-zero and all-0xFF sectors give FF FF FF.
#pragma once

void ECC_GenM(unsigned char* ecc, const unsigned char* data, unsigned char width);
