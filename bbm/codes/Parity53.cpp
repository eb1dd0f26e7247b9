/*
 * Runs the data through a fresh remainder register on one shared encoder, which is built on the
 * first call, so no state passes from one sector to the next.
 */
#include "Parity53.h"

#include <span>

#include "Bch.h"

namespace codes {

namespace {
const BchEncoder& Encoder()
{
    static const BchEncoder enc = *BchEncoder::FromGenerator(Gf2Poly::FromBits(kParity53Generator));
    return enc;
}
}  // namespace

void Parity53(const std::uint8_t* data, std::size_t length, std::uint8_t parity[kParity53Bytes])
{
    BchEncoder::Remainder r(Encoder());
    r.PushMsbFirst(std::span<const std::uint8_t>(data, length));
    r.ReadMsbFirst(std::span<std::uint8_t>(parity, kParity53Bytes));
}

}  // namespace codes
