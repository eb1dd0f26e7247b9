// The per-socket placement of the V310 layout, rebuilt after every
// bad-block scan: the dummy block on the last good block, the boot areas
// from physical block 0 and then along the control information's
// progression (phyBlkIdx), the code images after them, and the FS regions
// through their block tables. A lane stops at its first failure.
#include <cstdio>
#include <cstring>
#include <utility>

#include "BBMgr_MTK_RJD_V310.h"

namespace {
constexpr std::uint32_t kUseCountBytes = 16;
}  // namespace

void BBMgr_MTK_RJD_V310::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    const std::uint64_t words = sizeof(std::uint32_t) * std::uint64_t{m_dev_blocks};
    for (Lane& l : m_lane) {
        if (l.m_dwBlockMap) std::memset(l.m_dwBlockMap, 0xFF, words);
        if (l.m_dwCtrlIndex) std::memset(l.m_dwCtrlIndex, 0xFF, words);
        if (l.page) std::memset(l.page, 0xFF, m_page_sz_bytes);
        if (l.m_BadMap) std::memset(l.m_BadMap, 0, m_dev_blocks);
        // The previous devices' changed tables are theirs, not these.
        if (l.m_MapTableBytes) std::memset(l.m_MapTableBytes, 0, words);
    }
}

bool BBMgr_MTK_RJD_V310::Marked(int lane, std::uint64_t block) const
{
    return block >= m_dev_blocks || m_lane[lane].m_BadMap[block] != 0;
}

bool BBMgr_MTK_RJD_V310::BadBlocksReadNotify()
{
    bool noneLeft = BadBlockMgr::BadBlocksReadNotify();
    for (int lane = 0; lane < MAX_SOCKET_NUM && !noneLeft; ++lane) MapLane(lane, noneLeft);
    return noneLeft;
}

bool BBMgr_MTK_RJD_V310::MapLane(int lane, bool& noneLeft)
{
    Lane& l = m_lane[lane];
    if (!l.m_dwBlockMap) return true;
    const std::uint64_t words = sizeof(std::uint32_t) * std::uint64_t{m_dev_blocks};
    std::memset(l.m_dwBlockMap, 0xFF, words);
    std::memset(l.m_dwCtrlIndex, 0xFF, words);
    std::memset(l.m_BadMap, 0, m_dev_blocks);
    std::memset(l.m_MapTableBytes, 0, words);
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t i = 0; i < listed; ++i)
        if (m_bad_blk_list[lane][i].bad_blk < m_dev_blocks) l.m_BadMap[m_bad_blk_list[lane][i].bad_blk] = 1;

    auto fail = [&](bool withLine) {
        if (!(ActiveLaneMask() & (1u << lane))) return false;
        char text[64];
        std::snprintf(text, sizeof text, "Not enough blocks on SKT %d \n", static_cast<int>(SocketNumChange(lane + 1)));
        const bool gone = withLine ? ReportLane(lane, text)
                                   : m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ,
                                                                 static_cast<unsigned char>(1u << lane), 0, 1) == 0;
        if (gone) noneLeft = true;
        return false;
    };

    std::int64_t dummy = static_cast<std::int64_t>(m_dev_blocks) - 1;
    while (dummy >= 0 && l.m_BadMap[dummy]) --dummy;
    if (dummy < 0) return fail(false);
    l.m_BadMap[dummy] = 1;
    l.m_dwBlockMap[0] = static_cast<std::uint32_t>(dummy);

    if (!BootRemap(lane) || !CodeRemap(lane) || !FsRemap(lane)) return fail(true);
    return true;
}

// Advances a position to the next one whose block is good; false when
// the progression ends first.
bool BBMgr_MTK_RJD_V310::NextGood(int lane, std::uint64_t& x) const
{
    while (x < m_ctrlSize && Marked(lane, Progression(x))) ++x;
    return x < m_ctrlSize;
}

// More marked blocks under an entry than its reserve word allows.
bool BBMgr_MTK_RJD_V310::WithinAllowance(int lane, const Entry& e) const
{
    if (e.reserve == 0) return true;
    std::uint32_t marked = 0;
    for (std::uint64_t b = e.start; b < std::uint64_t{e.start} + e.blocks; ++b)
        if (Marked(lane, b)) ++marked;
    return marked <= e.reserve;
}

bool BBMgr_MTK_RJD_V310::BootRemap(int lane)
{
    Lane& l = m_lane[lane];
    const std::uint64_t B = Pages();
    std::uint64_t x = 0;
    for (std::uint32_t j = 0; j < m_bootCnt; ++j) {
        const Entry& e = m_bootTable[j];
        if (!WithinAllowance(lane, e)) return false;
        std::uint64_t first = x * B;
        for (std::uint64_t L = e.start; L < std::uint64_t{e.start} + e.blocks; ++L) {
            if (j == 0) {
                while (x < m_dev_blocks && Marked(lane, x)) ++x;
                if (x >= m_dev_blocks) return false;
                l.m_dwBlockMap[L] = l.m_dwCtrlIndex[L] = static_cast<std::uint32_t>(x);
            } else {
                if (!NextGood(lane, x)) return false;
                l.m_dwBlockMap[L] = Progression(x);
                l.m_dwCtrlIndex[L] = static_cast<std::uint32_t>(x);
            }
            ++x;
        }
        if (j == 0) {
            first = std::uint64_t{e.start} * B;
            if (e.blocks > 0) {
                const std::uint32_t last = l.m_dwBlockMap[std::uint64_t{e.start} + e.blocks - 1];
                for (std::uint32_t i = 0; i < m_ctrlSize; ++i)
                    if (m_ctrlInfo[i] == last) {
                        x = std::uint64_t{i} + 1;
                        break;
                    }
            }
        } else if (e.blocks > 0) {
            first = std::uint64_t{l.m_dwCtrlIndex[e.start]} * B;
        }
        // An area that needs more positions than its extent would make the
        // next one start inside it.
        if (e.reserve != 0 && x * B > first + std::uint64_t{e.reserve} * B) return false;
        const std::uint64_t end = e.reserve != 0 ? first + std::uint64_t{e.reserve} * B : x * B;
        l.boot[j] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end),
                     static_cast<std::uint32_t>(x * B - 1)};
        x = end / B;
    }
    l.m_BootArea1Start = m_bootCnt > 1 ? l.boot[1].first : (m_bootCnt == 1 ? l.boot[0].end : 0);
    l.m_BootEnd = m_bootCnt > 0 ? l.boot[m_bootCnt - 1].end : 0;
    return true;
}

bool BBMgr_MTK_RJD_V310::CodeRemap(int lane)
{
    Lane& l = m_lane[lane];
    const std::uint64_t B = Pages();
    std::uint64_t x = l.m_BootEnd / B;
    l.m_CodeStartIdx = static_cast<std::uint32_t>(x);
    std::uint64_t prevEnd = 0;
    for (std::uint32_t i = 0; i < m_codeImageCnt; ++i) {
        const Entry& e = m_imageTable[i];
        if (!WithinAllowance(lane, e)) return false;
        std::uint64_t y = x + e.blocks;   // image 0: replacements after its own span
        for (std::uint64_t L = e.start; L < std::uint64_t{e.start} + e.blocks; ++L) {
            if (i == 0) {
                if (x >= m_ctrlSize) return false;
                if (Marked(lane, Progression(x))) {
                    if (!NextGood(lane, y)) return false;
                    l.m_dwBlockMap[L] = Progression(y++);
                } else {
                    l.m_dwBlockMap[L] = Progression(x);
                }
            } else {
                if (!NextGood(lane, x)) return false;
                l.m_dwBlockMap[L] = Progression(x);
            }
            l.m_dwCtrlIndex[L] = static_cast<std::uint32_t>(x);
            ++x;
            // The first block ends on the last slot, the others one slot on.
            if ((e.flags & kFlagRotate) && L > e.start) {
                std::swap(l.m_dwBlockMap[L], l.m_dwBlockMap[e.start]);
                std::swap(l.m_dwCtrlIndex[L], l.m_dwCtrlIndex[e.start]);
            }
        }
        const std::uint64_t first = i == 0 ? std::uint64_t{l.m_CodeStartIdx} * B : prevEnd + 1;
        const std::uint64_t used = i == 0 ? y : x;
        if (e.reserve != 0 && used * B > first + std::uint64_t{e.reserve} * B) return false;
        const std::uint64_t end = (e.reserve != 0 ? first + std::uint64_t{e.reserve} * B : used * B) - 1;
        l.code[i] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end),
                     static_cast<std::uint32_t>(used * B - 1)};
        prevEnd = end;
        x = (end + 1) / B;
    }
    if (m_codeImageCnt > 0) {
        const Entry& e0 = m_imageTable[0];
        l.m_CodeImage0End = e0.reserve != 0 ? e0.reserve + l.m_CodeStartIdx - 1 : l.code[0].end / Pages();
    }
    return true;
}

bool BBMgr_MTK_RJD_V310::FsRemap(int lane)
{
    for (std::uint32_t f = m_codeImageCnt; f < m_imageCnt; ++f)
        if (!WithinAllowance(lane, m_imageTable[f])) return false;
    if (m_regionCount > 0 && m_dev_word_bits != 8 && m_dev_word_bits != 16)
        RaiseUnit(553, __LINE__, "Unsupported data width.\n");
    if (m_mapTableImage) std::memcpy(m_lane[lane].mapTable, m_mapTableImage, m_mapTableTotal);
    for (std::uint32_t r = 0; r < m_regionCount; ++r)
        if (!FsRegionRemap(lane, m_regions[r])) return false;
    return true;
}

bool BBMgr_MTK_RJD_V310::FsRegionRemap(int lane, const Region& r)
{
    Lane& l = m_lane[lane];
    const std::uint32_t* table = m_regionEntries + r.firstEntry;
    unsigned char* copy = l.mapTable + r.tableAt;
    std::uint32_t RvdBlkIdx[kMaxGroups];
    for (std::uint32_t g = 0; g < r.GroupNum; ++g) RvdBlkIdx[g] = r.RvdBlkStartAddr;
    const std::uint64_t e = r.MapStart();
    bool replaced = false;
    for (std::uint32_t k = 0; k < r.DataBlknum; ++k) {
        const std::uint64_t L = e + r.mapBlocks + k;
        const std::uint32_t o = table[k];
        if (!Marked(lane, o >> 8)) {
            l.m_dwBlockMap[L] = o >> 8;
            continue;
        }
        const std::uint32_t g = o & 0xFFu;
        while (RvdBlkIdx[g] < r.PhysicalBlkNum && ((table[RvdBlkIdx[g]] & 0xFFu) != g || Marked(lane, table[RvdBlkIdx[g]] >> 8))) ++RvdBlkIdx[g];
        if (RvdBlkIdx[g] >= r.PhysicalBlkNum) return false;
        l.m_dwBlockMap[L] = table[RvdBlkIdx[g]] >> 8;
        const std::uint32_t q = RvdBlkIdx[g] / r.GroupNum;
        PutV16(copy + 2ull * k, q);
        PutV16(copy + r.d7 - kUseCountBytes + 2ull * g, q + 1);
        ++RvdBlkIdx[g];
        replaced = true;
    }
    if (replaced) {
        const std::uint64_t full = std::uint64_t{Pages()} * m_mainarea_sz_bytes;
        for (std::uint32_t b = 0; b < r.mapBlocks; ++b)
            l.m_MapTableBytes[e + b] = static_cast<std::uint32_t>(b + 1 < r.mapBlocks ? full : r.d7 - full * b);
    }
    // The mapping-table blocks from the table's top: good group-0 entries
    // above the reserves in use.
    std::int64_t x = static_cast<std::int64_t>(r.PhysicalBlkNum) - 1;
    for (std::uint32_t b = 0; b < r.mapBlocks; ++b) {
        while (x >= 0 && ((table[x] & 0xFFu) != 0 || Marked(lane, table[x] >> 8))) --x;
        if (x < 0 || x < static_cast<std::int64_t>(RvdBlkIdx[0])) return false;
        l.m_dwBlockMap[e + b] = table[x] >> 8;
        --x;
    }
    return true;
}
