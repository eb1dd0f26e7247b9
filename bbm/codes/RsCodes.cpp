/*
 * Turns Reed-Solomon remainders into the byte layouts of the spare area. Rs520CheckBytes feeds
 * data bytes straight into a register as symbols, while calc_ecc cuts complemented bytes into
 * 9-bit symbols, encodes them and lets calc_spare pack the result. The encoders are built on first
 * use and shared by later calls.
 */
#include "RsCodes.h"

#include "ReedSolomon.h"

namespace codes {

const ReedSolomonEncoder& Rs9T4Encoder()
{
    static const ReedSolomonEncoder enc(*BinaryGaloisField::Create(9, 0x211), 8, 1);
    return enc;
}

const ReedSolomonEncoder& Rs10T4Encoder()
{
    static const ReedSolomonEncoder enc(*BinaryGaloisField::Create(10, 0x409), 8, 1);
    return enc;
}

void Rs520CheckBytes(const std::uint8_t* data512, std::uint8_t* out10)
{
    ReedSolomonEncoder::Register reg(Rs10T4Encoder());
    reg.PushBytes({data512, 512});
    std::array<std::uint16_t, 8> r{};
    reg.Read(r);
    PackSymbolsLsbFirst(r, 10, {out10, 10});
}

}  // namespace codes

namespace {

constexpr std::uint32_t kNfcPoly = 0x211;

constexpr std::array<std::uint32_t, 512> MakeDec2gf()
{
    std::array<std::uint32_t, 512> t{};
    std::uint32_t x = 1;
    for (unsigned i = 0; i < 511; ++i) {
        t[i] = x;
        x <<= 1;
        // Reduces as soon as bit 9 appears; the polynomial has that bit too, so x stays below 512.
        if (x & 0x200u) x ^= kNfcPoly;
    }
    // The powers repeat after 511 steps, so this entry equals alpha^0 and dec2gf[gf2dec[1]] gives
    // 1 again.
    t[511] = 1;
    return t;
}

constexpr std::array<std::uint32_t, 512> MakeGf2dec()
{
    std::array<std::uint32_t, 512> t{};
    const auto exp = MakeDec2gf();
    for (unsigned i = 1; i < 511; ++i) t[exp[i]] = i;
    // log 1 is kept as 511 so that only the zero element has a 0 entry.
    t[1] = 511;
    t[0] = 0;
    return t;
}

}  // namespace

extern const std::array<std::uint32_t, 512> dec2gf = MakeDec2gf();
extern const std::array<std::uint32_t, 512> gf2dec = MakeGf2dec();

int calc_spare(char stored, int n, unsigned int* sym, unsigned char* sector)
{
    if (sym == nullptr || sector == nullptr || n < 1 || n > 8) return -1;
    std::array<std::uint16_t, 16> order{};
    const unsigned count = 2 * static_cast<unsigned>(n);
    for (unsigned k = 0; k < count; ++k) order[k] = static_cast<std::uint16_t>(sym[count - 1 - k] & 0x1FF);
    std::array<std::uint8_t, 18> packed{};
    // 2n symbols of 9 bits are 18n bits: n = 4 gives 72 bits, 9 bytes.
    const unsigned bytes = (9 * static_cast<unsigned>(n)) / 4;
    codes::PackSymbolsLsbFirst({order.data(), count}, 9, {packed.data(), bytes});
    const std::uint8_t flip = stored == 0 ? 0xFF : 0x00;
    for (unsigned k = 0; k < bytes; ++k) sector[519 + k] = packed[k] ^ flip;
    return 0;
}

// Inverting both input and output is what keeps an erased sector erased: all 0xFF becomes a zero
// message, its remainder is zero, and calc_spare with stored 0 flips that back to 0xFF.
int calc_ecc(const unsigned char* in, unsigned char* out)
{
    const codes::ReedSolomonEncoder& enc = codes::Rs9T4Encoder();
    std::array<std::uint16_t, 462> symbols{};
    const std::size_t count = codes::UnpackSymbolsLsbFirst({in, 519}, 9, true, symbols);
    std::array<std::uint16_t, 8> r{};
    enc.Encode({symbols.data(), count}, r);
    unsigned int sym[8];
    for (unsigned k = 0; k < 8; ++k) sym[k] = r[k];
    // Scratch sized for calc_spare's fixed offset, 519 + 9 bytes; only those last nine are written
    // and read.
    unsigned char sector[528];
    calc_spare(0, 4, sym, sector);
    for (unsigned k = 0; k < 9; ++k) out[7 + k] = sector[519 + k];
    return 0;
}
