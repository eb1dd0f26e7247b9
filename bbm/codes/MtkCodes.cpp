#include "MtkCodes.h"

#include <array>
#include <span>

#include "Hamming.h"
#include "PageBytes.h"

namespace codes {

namespace {

// Address bits of the shared pass: 0-2 the bit index, 3 up the byte index.
constexpr unsigned kColumn = 0;
constexpr unsigned kLine = 3;

struct MtkParities {
    LineColumnParity p;
    unsigned CP(unsigned n) const { return (n & 1u) ? p.P1(kColumn + n / 2) : p.P0(kColumn + n / 2); }
    unsigned LE(unsigned k) const { return p.P0(kLine + k); }
    unsigned LO(unsigned k) const { return p.P1(kLine + k); }
};

MtkParities Parities(const std::uint8_t* data, std::size_t n)
{
    return {ComputeLineColumnParity(std::span<const std::uint8_t>(data, n), HammingMap::Bytes)};
}

// Bits in order from bit 0 up.
std::uint8_t Pack(std::initializer_list<unsigned> bits)
{
    unsigned v = 0, at = 0;
    for (unsigned b : bits) v |= (b & 1u) << at++;
    return static_cast<std::uint8_t>(v);
}

}  // namespace

void MtkHammingEcc512(const std::uint8_t* sector512, std::uint8_t ecc[4])
{
    const MtkParities q = Parities(sector512, 512);
    ecc[0] = Pack({q.CP(0), q.CP(2), q.CP(4), q.LE(0), q.LE(1), q.LE(2), q.LE(3), q.LE(4)});
    ecc[1] = Pack({q.LE(5), q.LE(6), q.LE(7), q.LE(8)});
    ecc[2] = Pack({q.CP(1), q.CP(3), q.CP(5), q.LO(0), q.LO(1), q.LO(2), q.LO(3), q.LO(4)});
    ecc[3] = Pack({q.LO(5), q.LO(6), q.LO(7), q.LO(8)});
}

void MtkEcc2Of256(const std::uint8_t* data256, std::uint8_t ecc[3])
{
    const MtkParities q = Parities(data256, 256);
    ecc[0] = static_cast<std::uint8_t>(~Pack({q.LE(1), q.LE(2), q.LE(3), q.LE(4), q.LE(5), q.LE(6), q.LE(7), 1}));
    ecc[1] = static_cast<std::uint8_t>(~Pack({q.LO(5), q.LO(6), q.LO(7), 1, q.CP(0), q.CP(2), q.CP(4), q.LE(0)}));
    ecc[2] = static_cast<std::uint8_t>(~Pack({q.CP(1), q.CP(3), q.CP(5), q.LO(0), q.LO(1), q.LO(2), q.LO(3), q.LO(4)}));
}

void MtkEcc2Of8(const std::uint8_t* data8, std::uint8_t ecc[2])
{
    const MtkParities q = Parities(data8, 8);
    ecc[0] = static_cast<std::uint8_t>(~Pack({q.CP(0), q.CP(2), q.CP(4), q.LE(0), q.LE(1), q.LE(2), q.LE(3), 1}));
    ecc[1] = static_cast<std::uint8_t>(~Pack({q.CP(1), q.CP(3), q.CP(5), q.LO(0), q.LO(1), q.LO(2), q.LO(3), 1}));
}

std::uint16_t MtkSpareSum16(const std::uint8_t* spare, std::size_t spareBytes)
{
    const std::size_t words = spareBytes / 2;
    std::uint32_t sum = 0;
    for (std::size_t w = 0; w + 1 < words; ++w) sum += GetLe16(spare + 2 * w);
    return static_cast<std::uint16_t>(sum);
}

}  // namespace codes
