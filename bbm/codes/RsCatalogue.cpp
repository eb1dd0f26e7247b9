// The Reed-Solomon codes of the schemes, their feedback tables built by the
// compiler into read-only data. A code missing here still works: the
// encoder builds the same table at run time.
#include <array>

#include "RsTables.h"

namespace codes::rstable {

namespace {

template <unsigned M, std::uint32_t Poly, unsigned Checks, unsigned FirstRoot>
struct Compiled {
    static constexpr Shape kShape = ShapeFor(M, Checks);
    static_assert(kShape.words != 0, "not a code the packed register holds");
    static_assert(kShape.Entries() * 8 <= kTableBudgetBytes, "tables over the budget");
    static constexpr auto kTable = [] {
        std::array<std::uint64_t, kShape.Entries()> t{};
        FillTables(Generator(M, Poly, Checks, FirstRoot), Poly, kShape, t.data());
        return t;
    }();
    static constexpr CatalogueEntry Entry() { return {M, Poly, Checks, FirstRoot, kShape, kTable.data()}; }
};

// GF(2^9) x^9 + x^4 + 1, roots alpha ... alpha^8: 72 bits, 2 words, 3 symbols a step, 16 KB.
// GF(2^10) x^10 + x^3 + 1, roots alpha ... alpha^8: 80 bits, 2 words, 3 symbols, 16 KB.
// GF(2^10) x^10 + x^3 + 1, roots alpha^0 ... alpha^5: 60 bits, 1 word, 3 symbols, 8 KB.
constexpr CatalogueEntry kCatalogue[] = {
    Compiled<9, 0x211, 8, 1>::Entry(),
    Compiled<10, 0x409, 8, 1>::Entry(),
    Compiled<10, 0x409, 6, 0>::Entry(),
};

}  // namespace

const CatalogueEntry* FindCompiled(unsigned m, std::uint32_t poly, unsigned checks, unsigned firstRoot)
{
    for (const CatalogueEntry& e : kCatalogue)
        if (e.m == m && e.poly == poly && e.checks == checks && e.firstRoot == firstRoot) return &e;
    return nullptr;
}

}  // namespace codes::rstable
