// The BCH codes of the schemes, their tables built by the compiler into
// read-only data. A code missing here still works: BchEncoder::Create
// builds the same tables at run time.
#include <array>

#include "BchTables.h"

namespace codes::bchtable {

namespace {

constexpr Shape ShapeOf(unsigned m, std::uint32_t poly, unsigned t)
{
    const int r = Degree(GeneratorWords(m, poly, t));
    return ShapeFor(r < 0 ? 0u : static_cast<unsigned>(r));
}

template <unsigned M, std::uint32_t Poly, unsigned T>
constexpr auto Tables()
{
    constexpr Shape shape = ShapeOf(M, Poly, T);
    static_assert(shape.bits >= 8 && shape.words <= kMaxWords, "not a code the engine handles");
    static_assert(shape.Entries() * 8 <= kTableBudgetBytes, "tables over the budget");
    std::array<std::uint64_t, shape.Entries()> t{};
    FillTables(GeneratorWords(M, Poly, T), shape, t.data());
    return t;
}

template <unsigned M, std::uint32_t Poly, unsigned T>
struct Compiled {
    static constexpr Shape kShape = ShapeOf(M, Poly, T);
    static constexpr auto kTables = Tables<M, Poly, T>();
    static constexpr CatalogueEntry Entry() { return {M, Poly, T, kShape, kTables.data()}; }
};

// GF(2^13) t = 8 (x^13 + x^4 + x^3 + x + 1): 104 bits, 2 words, 4 bytes a step.
// GF(2^13) t = 4 (x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1): 52 bits, 1 word, 4 bytes.
// GF(2^13) t = 4 (x^13 + x^4 + x^3 + x + 1): 52 bits, 1 word, 4 bytes.
// GF(2^15) t = 16 (x^15 + x + 1): 240 bits, 4 words, 2 bytes a step.
// GF(2^14) t = 4 (x^14 + x^12 + x^11 + x + 1): 56 bits, 1 word, 4 bytes.
constexpr CatalogueEntry kCatalogue[] = {
    Compiled<13, 0x201B, 8>::Entry(),
    Compiled<13, 0x2E91, 4>::Entry(),
    Compiled<13, 0x201B, 4>::Entry(),
    Compiled<15, 0x8003, 16>::Entry(),
    Compiled<14, 0x5803, 4>::Entry(),
};

}  // namespace

const CatalogueEntry* FindCompiled(unsigned m, std::uint32_t poly, unsigned t)
{
    for (const CatalogueEntry& e : kCatalogue)
        if (e.m == m && e.poly == poly && e.t == t) return &e;
    return nullptr;
}

}  // namespace codes::bchtable
