#include "BchCodes.h"

#include "Bch.h"

#include <array>
#include <span>

namespace codes {

const BchEncoder& Bch13T8Encoder()
{
    static const BchEncoder enc = *BchEncoder::Create(13, 0x201B, 8);
    return enc;
}

const BchEncoder& Bch13T4Encoder()
{
    static const BchEncoder enc = *BchEncoder::Create(13, 0x2E91, 4);
    return enc;
}

}  // namespace codes

using codes::BchEncoder;

int bch_ecc(unsigned char* data, int length, unsigned char* parity, int m, int t)
{
    if (data == nullptr || parity == nullptr || m != 13 || t != 8 || length != 512) return -1;
    BchEncoder::Remainder r(codes::Bch13T8Encoder());
    r.PushMsbFirst(std::span<const std::uint8_t>(data, 512));
    r.ReadMsbFirst(std::span<std::uint8_t>(parity, 13));
    return 0;
}

int BCH_4bits_m13(const unsigned char* data, unsigned char* parity, int dataBytes, int parityBytes)
{
    // n = 8191 bits: data plus 52 parity bits must fit.
    constexpr int kMaxDataBytes = (8191 - 52) / 8;
    if (data == nullptr || parity == nullptr || dataBytes < 1 || dataBytes > kMaxDataBytes || parityBytes < 7)
        return -1;
    BchEncoder::Remainder r(codes::Bch13T4Encoder());
    r.PushMsbFirst(std::span<const std::uint8_t>(data, static_cast<std::size_t>(dataBytes)));
    // The left-aligned register is the layout itself: 52 bits then 4 zero bits.
    r.ReadMsbFirst(std::span<std::uint8_t>(parity, 7));
    for (int k = 7; k < parityBytes; ++k) parity[k] = 0;
    return 0;
}

void initialize_BCH(codeparams* cp, decparams*)
{
    if (cp == nullptr) return;
    const BchEncoder& enc = codes::Bch13T8Encoder();
    cp->m = 13;
    cp->t = 8;
    cp->degree = static_cast<int>(enc.ParityBits());
    cp->k = 4096;
    cp->n = cp->k + cp->degree;
    cp->parityBytes = static_cast<int>(enc.ParityBytes());
    cp->fieldOrder = (1 << 13) - 1;
    // Entry 1 of the byte table is x^104 mod g(x), that is g(x) less its top term.
    BchEncoder::Remainder r(enc);
    r.PushMsbFirst(std::uint8_t{0x01});
    r.ReadMsbFirst(cp->genpoly);
    cp->encoder = &enc;
}

void bch_compute_checks(const codeparams* cp, const unsigned char* data, unsigned char* parity13)
{
    if (cp == nullptr || cp->encoder == nullptr || data == nullptr || parity13 == nullptr) return;
    BchEncoder::Remainder r(*cp->encoder);
    r.PushMsbFirst(std::span<const std::uint8_t>(data, static_cast<std::size_t>(cp->k / 8)));
    r.ReadMsbFirst(std::span<std::uint8_t>(parity13, 13));
}

int Ecc_13B_BCH(const unsigned char* in, unsigned char* parity13, int len)
{
    if (in == nullptr || parity13 == nullptr || len != 515) return -1;
    // The message order: the data swapped in pairs, then the three tail
    // bytes reversed; gathered first so that the encoder takes whole steps.
    std::array<std::uint8_t, 515> order;
    for (int i = 0; i < 512; i += 2) {
        order[i] = in[i + 1];
        order[i + 1] = in[i];
    }
    order[512] = in[514];
    order[513] = in[513];
    order[514] = in[512];
    BchEncoder::Remainder r(codes::Bch13T8Encoder());
    r.PushLsbFirst(order);
    r.ReadLsbFirst(std::span<std::uint8_t>(parity13, 13));
    return 0;
}
