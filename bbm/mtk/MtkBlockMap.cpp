// The per-lane block maps: the code area as one skip run from block 0 (or,
// in the FDM 4.5 header form, a skip run followed by fixed physical
// windows), the pattern blocks and the file-system blocks placed into
// their regions by the image's placement table. A lane whose devices
// cannot take the layout without two logical blocks sharing a block, or
// a block leaving its area, is failed.
#include <cstdio>

#include "MtkSchemeBase.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "SkipRule.h"
#include "ose.h"

static const char* const kSrc = "bbm\\MtkBlockMap";

bool MtkSchemeBase::ListedBad(int lane, std::uint64_t block) const
{
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k)
        if (m_bad_blk_list[lane][k].bad_blk == block) return true;
    return false;
}

std::uint32_t MtkSchemeBase::NextGood(int lane, std::uint64_t from) const
{
    while (from < m_dev_blocks && ListedBad(lane, from)) ++from;
    return from < m_dev_blocks ? static_cast<std::uint32_t>(from) : kUnused;
}

// The table is the same for every lane: read once, checked once.
std::uint32_t* MtkSchemeBase::ReadPlacementTable()
{
    const std::uint32_t L = m_logical_blk_num;
    if (L == 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(L) * 4;
    unsigned char* raw = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, bytes, 0, kSrc, __LINE__);
    const std::uint64_t at = static_cast<std::uint64_t>(m_FS_Start + L + m_region_num) * m_pages_per_blk * m_page_sz_bytes;
    unsigned char* dst = raw;
    const unsigned long got = m_flashapi_p->ImageDataGet(at, &dst, static_cast<unsigned long>(bytes));
    auto* table = reinterpret_cast<std::uint32_t*>(raw);
    bool ascending = true;
    for (std::uint32_t k = 0; k < L; ++k) {
        const std::uint32_t v = GetLe32(raw + 4 * static_cast<std::size_t>(k));
        table[k] = v;   // in place: word k only ever needs bytes 4k ... 4k + 3
        if (k && v < table[k - 1]) ascending = false;
    }
    if (got < bytes || !ascending) {
        m_flashapi_p->MemFree(raw);
        Raise(553, __LINE__, got < bytes ? "File system placement table is shorter than the file system."
                                         : "File system placement table is not in ascending order.");
    }
    return table;
}

bool MtkSchemeBase::MapCodeArea(int lane, bool& noneLeft)
{
    std::uint32_t* map = m_block_map[lane];
    BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = ListedInList(lane);
    const std::uint32_t S = m_FS_Start;
    const int sock = static_cast<int>(SocketNumChange(lane + 1));
    char text[96];

    int m = 0, c = 0;
    WindowRange(m, c);
    const bool windows = !ListPageForm() && m < c;
    const std::uint32_t N = windows ? m_start[m] : S;
    for (std::uint32_t b = 0; b < N; ++b) {
        const std::uint64_t p = SkipRuleTranslate(list, listed, b, 0);
        map[b] = p < m_dev_blocks ? static_cast<std::uint32_t>(p) : kUnused;
    }
    // The window a partition q starts in: after the previous partition's
    // window or after its last block.
    const auto windowStart = [&](int q) -> std::uint64_t {
        const std::uint32_t prevFirst = Phys(lane, m_start[q - 1]);
        if (m_max_blocks[q - 1]) return prevFirst == kUnused ? kUnused : std::uint64_t{prevFirst} + m_max_blocks[q - 1];
        const std::uint32_t prevLast = Phys(lane, std::uint64_t{m_start[q - 1]} + m_size[q - 1] - 1);
        return prevLast == kUnused ? kUnused : std::uint64_t{prevLast} + 1;
    };
    // The last block the run puts data on must stay below what follows it.
    std::uint64_t runLast = 0;
    bool runUsed = false;
    if (windows) {
        runUsed = N > 0;
        runLast = N - 1;
    } else if (m_fs_area && m_Codepart_num) {
        const std::uint64_t end = std::uint64_t{m_start[m_Codepart_num - 1]} + m_size[m_Codepart_num - 1];
        runUsed = end > 0;
        runLast = end - 1;
    }
    if (runUsed) {
        const std::uint32_t p = Phys(lane, runLast);
        const std::uint64_t limit = windows ? windowStart(m) : S;
        if (p == kUnused || p >= limit) {
            std::snprintf(text, sizeof text, "Code area runs into the next area on DUT%d", sock);
            if (FailLane(lane, text)) noneLeft = true;
            return false;
        }
    }
    if (!windows) return true;
    for (int q = m; q < c; ++q) {
        std::uint64_t p = windowStart(q);
        bool fits = p != kUnused;
        for (std::uint32_t i = 0; fits && i < m_size[q]; ++i) {
            const std::uint32_t g = NextGood(lane, p);
            const std::uint64_t logical = std::uint64_t{m_start[q]} + i;
            fits = g != kUnused && g < S && logical < m_dev_blocks;
            if (!fits) break;
            map[logical] = g;
            p = std::uint64_t{g} + 1;
        }
        if (fits && q + 1 < c && m_size[q] && m_max_blocks[q]) {
            const std::uint64_t last = Phys(lane, std::uint64_t{m_start[q]} + m_size[q] - 1);
            fits = last < windowStart(q + 1);
        }
        if (!fits) {
            std::snprintf(text, sizeof text, "Partition %d does not fit its window on DUT%d", q, sock);
            if (FailLane(lane, text)) noneLeft = true;
            return false;
        }
    }
    return true;
}

bool MtkSchemeBase::MapFileSystemArea(int lane, const std::uint32_t* table, bool& noneLeft)
{
    std::uint32_t* map = m_block_map[lane];
    BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = ListedInList(lane);
    const std::uint32_t S = m_FS_Start, R = m_region_num, L = m_logical_blk_num;
    std::uint32_t* bad = m_BadBlksInRegion[lane];
    const int sock = static_cast<int>(SocketNumChange(lane + 1));
    char text[96];

    for (std::uint32_t r = 0; r < R; ++r) bad[r] = 0;
    for (std::uint32_t k = 0; k < listed; ++k) {
        const std::uint32_t b = list[k].bad_blk;
        if (b >= S && b - S < kRegionBlocks * R) ++bad[(b - S) / kRegionBlocks];
    }
    for (std::uint32_t r = 0; r < R; ++r)
        dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", lane, static_cast<int>(r), static_cast<int>(bad[r]));

    for (std::uint32_t r = 0; r < R; ++r) {
        const std::uint32_t p = NextGood(lane, S + kRegionBlocks * r);
        if (p == kUnused || p >= S + kRegionBlocks * (r + 1)) {
            std::snprintf(text, sizeof text, "No good block for the pattern of region %d on DUT%d", static_cast<int>(r),
                          sock);
            if (FailLane(lane, text)) noneLeft = true;
            return false;
        }
        map[S + L + r] = p;
        dbgprintf("Make Pattern blk %d ==> %d\n", static_cast<int>(S + L + r), static_cast<int>(p));
    }

    std::uint32_t region = 0;
    std::uint32_t placed = 0;
    for (std::uint32_t k = 0; k < L; ++k) {
        // Region l: the number of regions whose cumulative capacity is at
        // most the block's value (capacities in the device's own unsigned
        // arithmetic).
        std::uint32_t l = 0, capacity = 0;
        for (std::uint32_t r = 0; r < R; ++r) {
            capacity += kRegionSlots - bad[r];
            if (capacity <= table[k]) ++l;
        }
        if (l > region) placed = 0;
        ++placed;
        region = l;
        const std::uint64_t lower = std::uint64_t{S} + kRegionBlocks * l;
        const std::uint64_t p = l < R ? SkipRuleTranslate(list, listed, lower + placed, lower) : m_dev_blocks;
        if (p >= lower + kRegionBlocks || p >= m_dev_blocks) {
            std::snprintf(text, sizeof text, "File system block %d does not fit region %d on DUT%d",
                          static_cast<int>(k), static_cast<int>(l), sock);
            if (FailLane(lane, text)) noneLeft = true;
            return false;
        }
        map[S + k] = static_cast<std::uint32_t>(p);
    }
    return true;
}

bool MtkSchemeBase::MapBlocks()
{
    std::uint32_t* table = m_fs_area ? ReadPlacementTable() : nullptr;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t* map = m_block_map[lane];
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnused;
        if (MapCodeArea(lane, noneLeft) && m_fs_area) MapFileSystemArea(lane, table, noneLeft);
    }
    if (table) m_flashapi_p->MemFree(table);
    return noneLeft;
}
