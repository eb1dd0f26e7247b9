// Systematic Reed-Solomon encoding over GF(2^m): the generator
// g(x) = (x + alpha^b)(x + alpha^(b+1)) ... (x + alpha^(b+2t-1)) and the
// remainder of M(x) x^(2t) mod g(x), message symbols highest degree first.
// Symbol packing and complementing belong to each on-device code (RsCodes.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Gf.h"

namespace codes {

class ReedSolomonEncoder {
public:
    // checkSymbols = 2t >= 1; the roots start at alpha^firstRoot.
    ReedSolomonEncoder(const BinaryGaloisField& field, unsigned checkSymbols, unsigned firstRoot = 1);

    const BinaryGaloisField& Field() const { return m_field; }
    unsigned CheckSymbols() const { return static_cast<unsigned>(m_gen.size()) - 1; }
    // g(x), entry i = coefficient of x^i; the last entry is 1.
    std::span<const std::uint16_t> Generator() const { return m_gen; }

    // remainder[i] = coefficient of x^i of M(x) x^(2t) mod g(x), where
    // message[0] is the highest-degree coefficient. remainder.size() must
    // be CheckSymbols(); every symbol must be a field element.
    void Encode(std::span<const std::uint16_t> message, std::span<std::uint16_t> remainder) const;

    // The same one symbol at a time, for messages assembled on the fly.
    void Push(std::span<std::uint16_t> remainder, std::uint16_t symbol) const;

private:
    BinaryGaloisField m_field;
    std::vector<std::uint16_t> m_gen;
    std::vector<std::uint32_t> m_genLog;  // log of each coefficient; Size() marks a 0
    // f * g_j for every feedback f (row f, CheckSymbols() + 1 entries), for
    // fields small enough that the table stays a few tens of kilobytes.
    std::vector<std::uint16_t> m_products;
};

// Cut a bit string into `bits`-wide symbols: the string is the bytes least
// significant bit first (bit k of byte i is string bit 8i + k) and symbol s
// takes string bits bits*s ... bits*s + bits - 1, the first one lowest. A
// last symbol that runs past the string has its missing high bits 0. With
// `complement` every data bit is inverted first. Returns the symbol count.
std::size_t UnpackSymbolsLsbFirst(std::span<const std::uint8_t> bytes, unsigned bits, bool complement,
                                  std::span<std::uint16_t> symbols);
// The inverse: symbols laid into a bit string as above, cut into bytes;
// bits past out.size() are dropped, missing bits are 0.
void PackSymbolsLsbFirst(std::span<const std::uint16_t> symbols, unsigned bits, std::span<std::uint8_t> out);

}  // namespace codes
