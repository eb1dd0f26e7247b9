#include "PocketMoryFormat.h"

#include <cstring>

#include "PageBytes.h"
#include "Parity53.h"

namespace pocketmory {

namespace {
constexpr std::size_t kSector = 512;
constexpr std::size_t kGroupBytes = 8;
constexpr std::size_t kMetaKindAt = 4;
constexpr std::size_t kMetaCopyAt = 4;
constexpr std::uint8_t kSpareHead[4] = {0xFF, 0x00, 0xFF, 0xFF};

void PutList(std::uint8_t* cxt, std::uint32_t k, std::uint32_t v) { PutLe16(cxt + kListAt + 2 * k, v); }
}  // namespace

std::uint32_t BuildContext(std::uint8_t* cxt, const ContextInput& in)
{
    const Region* r = in.regions;
    std::memset(cxt, 0xFF, kContextBytes);
    PutLe32(cxt + kBankAt, in.bank);
    for (unsigned k = 0; k < kSeeds; ++k) PutLe16(cxt + kSeedAt + 2 * k, r[7].start / in.planeStep + k);
    PutLe16(cxt + kZero16At, 0);
    PutLe32(cxt + kOnesAt, 0xFFFFFFFFu);
    PutLe32(cxt + kSlotAt, kInitialSlot);
    PutLe32(cxt + kZero32At, 0);

    std::uint32_t n = 0;
    // The VFS reserved area, one entry a block.
    for (std::uint32_t b = r[6].start; b < r[7].start && b - r[6].start < kListEntries; ++b) {
        const bool bad = in.bad(b);
        PutList(cxt, b - r[6].start, bad ? 0xFFFF : 0);
        if (bad) ++n;
    }
    // Bad data blocks of region 4 and from region 7 to the bank's end.
    std::uint32_t numbered = 0;
    auto number = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t b = from; b < to; ++b) {
            if (!in.bad(b)) continue;
            ++n;
            if (b / 64 < kBitmapBytes) cxt[kBitmapAt + b / 64] &= static_cast<std::uint8_t>(~(0x80u >> ((b / 8) % 8)));
            if (numbered < kListEntries) PutList(cxt, numbered++, b);
        }
    };
    number(r[4].start, r[5].start);
    number(r[7].start, in.bankBlocks);
    // Context-region status; a byte stays bad once one of its blocks is.
    for (std::uint32_t b = r[5].start; b < r[6].start; b += in.planeStep) {
        const std::uint32_t k = (b - r[5].start) / 2;
        const bool bad = in.bad(b);
        if (bad) ++n;
        if (k >= kStatusBytes) continue;
        std::uint8_t& s = cxt[kStatusAt + k];
        s = bad || s == 1 ? 1 : 0;
    }
    PutLe16(cxt + kCountAt, n);
    PutLe16(cxt + kPlaneCountAt, in.planeStep == 2 ? n - n / 2 : n);
    return numbered;
}

int FindInList(const std::uint8_t* cxt, std::uint32_t numbered, std::uint32_t b)
{
    for (std::uint32_t k = 0; k < numbered && k < kListEntries; ++k)
        if (GetLe16(cxt + kListAt + 2 * k) == b) return static_cast<int>(k);
    return -1;
}

void WriteSpare(const std::uint8_t* main, std::size_t mainBytes, std::uint8_t* spare, std::size_t spareBytes,
                std::uint8_t kind)
{
    std::memset(spare, 0xFF, spareBytes);
    std::memcpy(spare, kSpareHead, spareBytes < sizeof kSpareHead ? spareBytes : sizeof kSpareHead);
    if (mainBytes != 2048 && mainBytes != 4096) return;
    const std::size_t sectors = mainBytes / kSector;
    const std::size_t groupsAt = mainBytes == 2048 ? 12 : 20;
    const std::size_t copied = groupsAt + sectors * kGroupBytes;   // 44 or 84
    const std::size_t need = kMetaCopyAt + copied + 2 * kGroupBytes;
    if (need > spareBytes) return;
    std::uint8_t meta[kSector];
    std::memset(meta, 0xFF, sizeof meta);
    meta[kMetaKindAt] = kind;
    for (std::size_t s = 0; s < sectors; ++s) {
        std::uint8_t* g = meta + groupsAt + s * kGroupBytes;
        codes::Parity53(main + s * kSector, kSector, g);
        g[codes::kParity53Bytes] = 0x00;
    }
    std::memcpy(spare + kMetaCopyAt, meta, copied);
    std::uint8_t* tail = spare + kMetaCopyAt + copied;
    codes::Parity53(meta, kSector, tail);
    tail[codes::kParity53Bytes] = 0x00;
    std::memcpy(tail + kGroupBytes, tail, kGroupBytes);
}

}  // namespace pocketmory
