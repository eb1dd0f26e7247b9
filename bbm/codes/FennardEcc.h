// The block-0 page code of the Fennard RBA layout, over one 512-byte
// sector taken with the bytes of each group of four reversed (byte 4k + 3
// first): a 4-byte line/column Hamming value and one CRC byte.
//
//   ecc bits 0..11  = P1(0..11)     bits 16..27 = P0(0..11), the rest 0
//   crc             = low byte of CRC-16/MCRF4XX of the reversed bytes
#pragma once
#include <cstdint>

void GenerateECCandCRC_512(const unsigned char* data, unsigned* ecc, unsigned char* crc);
