// The Monahans 6-byte ECC of one 512-byte sector. The sector is read as
// 256 16-bit words (width 1: low byte first; width 2: high byte first);
// bit p of word i lies in half p mod 2 at address (p div 2) + 8i. Per
// address bit a (0-10) and half h: P0(a, h) is parity bit 2a + h, P1(a, h)
// bit 22 + 2a + h; bit n goes to ecc[n / 8] bit n % 8, the upper four bits
// of ecc[5] are 0. No inversion. Returns 0.
#pragma once

int ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char width);
