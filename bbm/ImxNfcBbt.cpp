#include "ImxNfcBbt.h"

#include <algorithm>

#include "RsCodes.h"

namespace imxbbt {

void BuildPage(std::span<std::uint8_t> page, codes::BbtCopy copy)
{
    std::fill(page.begin(), page.end(), 0xFF);
    codes::BbtWritePattern(page.subspan(kPatternAt), copy);
}

bool MarkBad(std::span<std::uint8_t> page, std::uint32_t blocks, std::uint32_t block)
{
    if (block >= blocks || CellByte(block) >= page.size()) return false;
    page[CellByte(block)] &= codes::kBbtCellClearMask[block % 4];
    return true;
}

bool HoldsMainTable(std::span<const std::uint8_t> page)
{
    return page.size() >= kVersionAt + 2 && codes::BbtMatchPattern(page.subspan(kPatternAt), codes::BbtCopy::Main) &&
           page[kVersionAt] == codes::kBbtVersion && page[kVersionAt + 1] == 0xFF;
}

void PutReedSolomon(std::span<std::uint8_t> page, std::uint32_t blocks)
{
    for (std::size_t s = 0; s < SectorsFor(blocks); ++s) {
        std::uint8_t* sector = page.data() + s * kSectorBytes;
        calc_ecc(sector, sector + kSectorData);
    }
}

}  // namespace imxbbt
