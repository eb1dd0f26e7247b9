// Systematic Reed-Solomon encoding over GF(2^m): the generator
// g(x) = (x + alpha^b)(x + alpha^(b+1)) ... (x + alpha^(b+2t-1)) and the
// remainder of M(x) x^(2t) mod g(x), message symbols highest degree first.
// Codes whose check symbols fit 128 bits run on a packed register, up to
// three symbols a step from byte-sliced tables of at most 16 KB (RsTables.h
// draws it; the schemes' codes have the tables in read-only data); larger
// ones take the log/antilog form with the generator held as logs. Symbol packing and
// complementing belong to each on-device code (RsCodes.h).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

    // True when symbols take the packed table steps; TableBytes() their size.
    bool Packed() const { return m_table != nullptr; }
    std::size_t TableBytes() const { return static_cast<std::size_t>(m_slices) * 256 * m_words * 8; }
    // Message symbols consumed per table step.
    unsigned SymbolsPerStep() const { return m_step; }
    // True when the tables are the compiler's, in read-only data.
    bool TableCompiled() const { return Packed() && m_owned == nullptr; }

    // The running remainder of one message, fed a symbol at a time; the
    // packed form gathers SymbolsPerStep() symbols for each table step.
    class Register {
    public:
        explicit Register(const ReedSolomonEncoder& encoder);
        void Push(std::uint16_t symbol);
        void Push(std::span<const std::uint16_t> symbols);
        // Every byte one symbol (fields of at least 8 bits).
        void PushBytes(std::span<const std::uint8_t> bytes);
        // remainder[i] = coefficient of x^i; remainder.size() = CheckSymbols().
        void Read(std::span<std::uint16_t> remainder) const;

    private:
        void Step();
        template <typename Sym>
        void PushMany(const Sym* p, std::size_t n);

        const ReedSolomonEncoder* m_enc;
        std::array<std::uint64_t, 2> m_reg{};
        std::uint32_t m_pending = 0;  // gathered symbols, the first in the high bits
        unsigned m_gathered = 0;
        std::vector<std::uint16_t> m_slow;  // the log-form register, when not packed
    };

private:
    BinaryGaloisField m_field;
    std::vector<std::uint16_t> m_gen;
    std::vector<std::uint32_t> m_genLog;  // log of each coefficient; Size() marks a 0
    unsigned m_words = 0;                  // packed register words, 0 for the log form
    unsigned m_step = 1;                   // symbols a table step
    unsigned m_slices = 0;                 // byte slices of the tables
    const std::uint64_t* m_table = nullptr;
    // Tables built at run time; shared so that copies keep them alive.
    std::shared_ptr<const std::vector<std::uint64_t>> m_owned;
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
