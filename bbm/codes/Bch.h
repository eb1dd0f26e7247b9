// Binary BCH encoding over GF(2^m): the generator is built from the field's
// primitive polynomial and the strength t, and the parity R(x) = M(x) x^r
// mod g(x) is computed up to four message bytes per step from sliced
// tables (BchTables.h draws the layout), kept in read-only data for the
// codes the schemes use and built at run time for any other. The encoder
// is NAND-agnostic; each on-device code is a thin packer (BchCodes.h) that
// picks the bit order of the message and the layout of the parity.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace codes {

// A polynomial over GF(2), bit i = coefficient of x^i.
class Gf2Poly {
public:
    Gf2Poly() = default;
    static Gf2Poly FromBits(std::uint64_t bits);
    // Coefficient bytes, most significant first, with an implied leading
    // x^degree term (the form the generator constants are usually given in).
    static Gf2Poly FromBytesWithLeadingTerm(std::span<const std::uint8_t> bytes, unsigned degree);

    int Degree() const;
    bool Coefficient(unsigned i) const;
    void SetCoefficient(unsigned i, bool value);
    Gf2Poly operator*(const Gf2Poly& other) const;
    bool operator==(const Gf2Poly& other) const;

private:
    void Trim();
    std::vector<std::uint64_t> m_words;  // little-endian word order
};

// g(x) = lcm of the minimal polynomials of alpha, alpha^2, ..., alpha^2t in
// GF(2^m) with the given primitive polynomial; nothing when the polynomial
// is not primitive or m is outside 2 ... 16.
std::optional<Gf2Poly> BchGenerator(unsigned m, std::uint32_t primitivePoly, unsigned t);

class BchEncoder {
public:
    // Largest parity handled: 16 words of 64 bits.
    static constexpr unsigned kMaxParityBits = 1024;

    static std::optional<BchEncoder> Create(unsigned m, std::uint32_t primitivePoly, unsigned t);
    // An encoder for a generator given as it stands (a cyclic code known by
    // its constant rather than by field and strength); the same remainder
    // and byte steps. Nothing when its degree is below 8 or above
    // kMaxParityBits.
    static std::optional<BchEncoder> FromGenerator(const Gf2Poly& generator);

    unsigned ParityBits() const { return m_bits; }
    unsigned ParityBytes() const { return (m_bits + 7) / 8; }
    // Message bytes consumed per table step (1, 2 or 4).
    unsigned BytesPerStep() const { return m_slices; }
    // Size of the remainder tables.
    std::size_t TableBytes() const { return static_cast<std::size_t>(m_slices) * 256 * m_words * 8; }
    // True when the tables are the compiler's, in read-only data.
    bool TablesCompiled() const { return m_owned == nullptr; }
    const Gf2Poly& GeneratorPolynomial() const { return m_generator; }

    // The running remainder of one message. Message bits enter highest
    // degree first; the register is kept left-aligned (the coefficient of
    // x^(r-1) in the top bit) so that a byte step is one shift and one XOR.
    class Remainder {
    public:
        explicit Remainder(const BchEncoder& encoder);
        void Reset();
        // Feed one byte, bit 7 first (bit 7 is the higher-degree coefficient).
        void PushMsbFirst(std::uint8_t byte);
        // Feed one byte, bit 0 first.
        void PushLsbFirst(std::uint8_t byte);
        void PushMsbFirst(std::span<const std::uint8_t> bytes);
        void PushLsbFirst(std::span<const std::uint8_t> bytes);
        // Coefficient of x^i of the remainder, i < ParityBits().
        bool Coefficient(unsigned i) const;
        // Parity bytes from the highest coefficient down, bit 7 first; the
        // bits of the last byte past x^0 are 0. out.size() >= ParityBytes().
        void ReadMsbFirst(std::span<std::uint8_t> out) const;
        // Byte k bit b = coefficient of x^(8k + b). out.size() >= ParityBytes().
        void ReadLsbFirst(std::span<std::uint8_t> out) const;

    private:
        const BchEncoder* m_enc;
        std::array<std::uint64_t, kMaxParityBits / 64> m_reg{};
    };

    // Entry v = (v(x) x^r mod g(x)), left-aligned words, most significant word first.
    std::span<const std::uint64_t> TableEntry(unsigned v) const
    {
        return {m_table + static_cast<std::size_t>(v) * m_words, m_words};
    }

private:
    using Feed = void (*)(std::uint64_t* reg, const std::uint64_t* tables, const std::uint8_t* data,
                          std::size_t n, unsigned words);

    BchEncoder(Gf2Poly generator, unsigned bits, unsigned slices, const std::uint64_t* tables,
               std::shared_ptr<const std::vector<std::uint64_t>> owned);
    // Generator words as bchtable keeps them (bit i of the whole = x^i).
    static BchEncoder WithOwnTables(const std::vector<std::uint64_t>& words);

    Gf2Poly m_generator;
    unsigned m_bits;
    unsigned m_words;
    unsigned m_slices;
    const std::uint64_t* m_table;  // slice after slice, 256 entries of m_words each
    // Tables built at run time (codes outside the compiled catalogue); shared
    // so that copies of the encoder keep pointing at live tables.
    std::shared_ptr<const std::vector<std::uint64_t>> m_owned;
    Feed m_feedMsb;  // the step kernel for this register size, bit 7 first
    Feed m_feedLsb;  // ... bit 0 first
};

// Bit order reversal of one byte (bit 0 <-> bit 7 ...).
std::uint8_t ReverseBits8(std::uint8_t b);

}  // namespace codes
