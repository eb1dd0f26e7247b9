#include "CellTable.h"

#include <algorithm>

namespace codes {

void CellTableClear(std::span<std::uint8_t> table)
{
    std::fill(table.begin(), table.end(), std::uint8_t{0xFF});
}

bool CellTableMarkBad(std::span<std::uint8_t> table, std::uint32_t block)
{
    const std::size_t byte = block / 4;
    if (byte >= table.size()) return false;
    table[byte] &= kBbtCellClearMask[block % 4];
    return true;
}

std::uint8_t CellTableCell(std::span<const std::uint8_t> table, std::uint32_t block)
{
    const std::size_t byte = block / 4;
    if (byte >= table.size()) return 3;
    return static_cast<std::uint8_t>((table[byte] >> (2 * (block % 4))) & 3u);
}

namespace {

const std::array<std::uint8_t, 4>& Pattern(BbtCopy copy)
{
    return copy == BbtCopy::Main ? kBbtMainPattern : kBbtMirrorPattern;
}

}  // namespace

bool BbtWritePattern(std::span<std::uint8_t> dst, BbtCopy copy, std::uint8_t version)
{
    if (dst.size() < kBbtPatternBytes + 1) return false;
    const auto& p = Pattern(copy);
    std::copy(p.begin(), p.end(), dst.begin());
    dst[kBbtPatternBytes] = version;
    return true;
}

bool BbtMatchPattern(std::span<const std::uint8_t> src, BbtCopy copy)
{
    if (src.size() < kBbtPatternBytes) return false;
    const auto& p = Pattern(copy);
    return std::equal(p.begin(), p.end(), src.begin());
}

}  // namespace codes
