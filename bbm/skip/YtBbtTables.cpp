#include "YtBbtTables.h"

#include <cstring>
#include <span>

#include "BitAddressCodes.h"
#include "CellTable.h"
#include "PageBytes.h"

namespace ytbbt {

namespace {

void ResetHeader(std::uint8_t* page, const Layout& l)
{
    std::memset(page, 0xFF, l.PageBytes());
    std::memset(page, 0x00, kHeaderZeroBytes);
}

void WriteHeader(std::uint8_t* page, const Layout& l, std::uint32_t copy, std::uint32_t count)
{
    ResetHeader(page, l);
    page[0] = 'B';
    page[1] = 'B';
    page[2] = 'T';
    PutLe32(page + kCopyOffset, copy);
    PutLe32(page + 12, 0x200);
    PutLe32(page + kCountOffset, count);
}

void WriteCodes(std::uint8_t* page, const Layout& l)
{
    for (std::uint32_t m = 0; m < kUnits; ++m) {
        PutLe16(page + l.mainBytes + 2 * m, codes::BitAddressCode16(page + m * (l.mainBytes / kUnits)));
    }
}

}  // namespace

void ResetLane(std::uint8_t* lane, const Layout& l)
{
    ResetHeader(LanePage(lane, l, 0), l);
    std::memset(LanePage(lane, l, 1), 0xFF, l.PageBytes());
    ResetHeader(LanePage(lane, l, 2), l);
    std::memset(LanePage(lane, l, 3), 0xFF, l.PageBytes());
}

void BuildLane(std::uint8_t* lane, const Layout& l, const BB_LIST_ENTRY* list, std::uint32_t listed)
{
    if (!list) listed = 0;
    WriteHeader(LanePage(lane, l, 0), l, 0, listed);
    WriteHeader(LanePage(lane, l, 2), l, 1, listed);
    std::uint8_t* cells0 = LanePage(lane, l, 1);
    std::uint8_t* cells1 = LanePage(lane, l, 3);
    std::memset(cells0, 0xFF, l.PageBytes());
    const std::span<std::uint8_t> table(cells0, l.mainBytes);
    for (std::uint32_t i = 0; i < listed; ++i) codes::CellTableMarkBad(table, list[i].bad_blk);
    // The mirror holds the same cells.
    std::memcpy(cells1, cells0, l.PageBytes());
    for (std::uint32_t p = 0; p < kLanePages; ++p) WriteCodes(LanePage(lane, l, p), l);
}

std::uint32_t DownwardSkip(const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint32_t j, std::uint32_t devBlocks)
{
    if (!list) listed = 0;
    if (devBlocks == 0 || j >= devBlocks) return kNoBlock;
    // Signed and wide: a device bad all the way down runs below block 0
    // instead of wrapping to a block near the top.
    std::int64_t cand = j;
    std::int64_t top = static_cast<std::int64_t>(devBlocks) - 1;
    for (;;) {
        std::int64_t n = 0;
        for (std::uint32_t i = 0; i < listed; ++i) {
            const std::int64_t b = list[i].bad_blk;
            if (cand <= b && b <= top) ++n;
        }
        if (n == 0) break;
        top = cand - 1;
        cand -= n;
        if (cand < 0) return kNoBlock;
    }
    return static_cast<std::uint32_t>(cand);
}

void UnitCodes(const std::uint8_t* data, std::uint8_t* code, std::uint32_t nBytes)
{
    for (std::uint32_t u = 0; u + kUnitBytes <= nBytes; u += kUnitBytes, code += 2)
        PutLe16(code, codes::BitAddressCode16(data + u));
}

}  // namespace ytbbt
