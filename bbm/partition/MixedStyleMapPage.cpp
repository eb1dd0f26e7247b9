#include "MixedStyleMapPage.h"

#include <algorithm>
#include <cstring>

#include "CellTable.h"
#include "RsCodes.h"

namespace mixedmap {

void Write(std::uint8_t* bytes, std::size_t pageBytes, std::uint32_t mainBytes, std::uint32_t devBlocks,
           std::uint32_t page, const std::function<bool(std::uint32_t)>& isBad, bool mainCopy)
{
    const std::size_t sectors = pageBytes / kSectorBytes;
    for (std::size_t s = 0; s < sectors; ++s) {
        std::uint8_t* sector = bytes + s * kSectorBytes;
        std::memset(sector, 0xFF, kSectorData);
        const std::uint64_t first = FirstBlock(static_cast<std::uint32_t>(s), page, mainBytes);
        for (std::uint64_t b = first; b < devBlocks && b < first + kBlocksPerSector; ++b)
            if (isBad(static_cast<std::uint32_t>(b)))
                sector[(b - first) / 4] &= codes::kBbtCellClearMask[(b - first) % 4];
        if (s == 0) {
            const auto& pattern = mainCopy ? codes::kBbtMainPattern : codes::kBbtMirrorPattern;
            std::copy(pattern.begin(), pattern.end(), sector + kPatternAt);
        }
        if (s == 1) sector[kTagAt] = kTag;
        codes::Rs520CheckBytes(sector, sector + kCheckAt);
    }
}

ReadEnd Read(const std::uint8_t* bytes, std::size_t pageBytes, std::uint32_t mainBytes, std::uint32_t devBlocks,
             std::uint32_t page, const std::function<void(std::uint32_t)>& markBad,
             const std::function<void()>& sectorRead)
{
    const std::size_t sectors = pageBytes / kSectorBytes;
    for (std::size_t s = 0; s < sectors; ++s) {
        const std::uint64_t first = FirstBlock(static_cast<std::uint32_t>(s), page, mainBytes);
        if (first > devBlocks) break;
        const std::uint8_t* sector = bytes + s * kSectorBytes;
        const std::span<const std::uint8_t> pattern(sector + kPatternAt, codes::kBbtPatternBytes);
        if (!codes::BbtMatchPattern(pattern, codes::BbtCopy::Main) &&
            !codes::BbtMatchPattern(pattern, codes::BbtCopy::Mirror))
            return ReadEnd::Signature;
        std::uint8_t check[kCheckBytes];
        codes::Rs520CheckBytes(sector, check);
        if (std::memcmp(check, sector + kCheckAt, kCheckBytes) != 0) return ReadEnd::Check;
        for (std::size_t j = 0; j < kSectorData; ++j) {
            if (sector[j] == 0xFF) continue;
            for (unsigned k = 0; k < 4; ++k) {
                const std::uint64_t b = first + 4 * j + k;
                if (b < devBlocks && ((sector[j] >> (2 * k)) & 3u) != 3u) markBad(static_cast<std::uint32_t>(b));
            }
        }
        sectorRead();
    }
    return ReadEnd::Done;
}

}  // namespace mixedmap
