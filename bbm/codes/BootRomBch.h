// The boot-ROM parity of the Monahans schemes: binary BCH, t = 16, over
// GF(2^15) with x^15 + x + 1 (generator of degree 240), on the shared
// encoder with its compiled tables; no allocation per call.
#pragma once

namespace codes {
class BchEncoder;
const BchEncoder& BootRomBchEncoder();
}  // namespace codes

inline constexpr unsigned kBootRomBchDataBytes = 2080;
inline constexpr unsigned kBootRomBchParityBytes = 30;

// 30 parity bytes of 2080 data bytes. Bit k of data byte j is the
// coefficient of x^(16879 - 8j - k) (byte 0 bit 0 highest, byte 2079 bit 7
// is x^240); ecc[j] bit 7 - m is the remainder's coefficient of x^(8j + m),
// so ecc[0] bit 7 is x^0 and ecc[29] bit 0 is x^239. Not complemented.
void CalBootRomEcc(const unsigned char* data, unsigned char* ecc);
