// The per-lane maps of the RJD layouts, rebuilt after every bad-block scan.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "RjdSchemeBase.h"
#include "SchemeHostMem.h"
#include "SkipRule.h"
#include "ose.h"

namespace {
// Free physical blocks before partition 3 in feature mode 1 (FMD 4), and
// block-table entries skipped before it under FMD 5.
constexpr std::uint32_t kMode1Gap = 5;
}  // namespace

// The bad-block allowance comes off the device size whether or not a lane has bad blocks, so the
// count is the same for every lane: 1024 blocks with 20 allowed give 1004.
std::uint32_t RjdSchemeBase::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// A lane without a map and a block past the device give the same kUnused as an unmapped entry, so
// callers test one value.
std::uint32_t RjdSchemeBase::Phys(int lane, std::uint64_t logical) const
{
    if (!m_dwBlockMap[lane] || logical >= m_dev_blocks) return kUnused;
    return m_dwBlockMap[lane][logical];
}

// The number the table pages store for a block: the physical block under FMD 4, its position in
// the image's block table under FMD 5. MapCodeFmd5 sets positions from partition 1 on, so
// partition 0 and the FS blocks read kUnused under FMD 5.
std::uint32_t RjdSchemeBase::T(int lane, std::uint64_t logical) const
{
    if (!Fmd5()) return Phys(lane, logical);
    if (!m_dwMapTableIndex[lane] || logical >= m_dev_blocks) return kUnused;
    return m_dwMapTableIndex[lane][logical];
}

// An unmapped block turns into the last device block, so kUnused never reaches the caller as a
// block number.
void RjdSchemeBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t p = Phys(lane, logical);
        physical[lane] = p == kUnused ? m_dev_blocks - 1 : p;
    }
}

bool RjdSchemeBase::ListedBad(int lane, std::uint64_t block) const
{
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k)
        if (m_bad_blk_list[lane][k].bad_blk == block) return true;
    return false;
}

// Callers count n from 0: MapFsFmd4 takes n = 0 for a region's pattern block and n = 1, 2, ... for
// its data blocks. The device end is not checked here; the code mappers compare the result with
// m_dev_blocks themselves.
std::uint64_t RjdSchemeBase::GoodFrom(int lane, std::uint64_t from, std::uint64_t n) const
{
    return SkipRuleTranslate(m_bad_blk_list[lane], ListedInList(lane), from + n, from);
}

// A lane reports only its first failure after a scan; inactive lanes and lanes whose bit is set
// return false without a report. The bit is also what makes the mappers pass over the lane.
bool RjdSchemeBase::FailLane(int lane, const char* text)
{
    const unsigned bit = 1u << lane;
    if ((m_failed_lanes & bit) || !(ActiveLaneMask() & bit)) return false;
    m_failed_lanes |= bit;
    return ReportLane(lane, text);
}

// The return value is always false, so a mapper can fail a lane in one return statement. What
// ReportLane answered goes into noneLeft, which is set here but never cleared, so one flag serves
// the whole lane loop.
bool RjdSchemeBase::FailLanef(int lane, bool& noneLeft, const char* fmt, ...)
{
    char text[160];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (FailLane(lane, text)) noneLeft = true;
    return false;
}

void RjdSchemeBase::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    if (m_variant != Variant::V306 || !Fmd5()) return;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if (m_dwReMapIndex[lane]) std::memset(m_dwReMapIndex[lane], 0xFF, (m_blk_bad_max + 1) * sizeof(ReMap));
}

// The limits are checked before mapping so that lanes over them are already marked and get no map.
// True tells that no lane is left to go on with.
bool RjdSchemeBase::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_failed_lanes = 0;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const int skt = static_cast<int>(SocketNumChange(lane + 1));
        const std::uint32_t listed = ListedInList(lane);
        if (listed > m_blk_bad_max) {
            FailLanef(lane, noneLeft, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                      static_cast<int>(listed), skt, static_cast<int>(m_blk_bad_max));
            continue;
        }
        // Mode 1 is left out of this count.
        if (!m_bFSArea || Mode() == 1) continue;
        std::uint32_t c = 0;
        for (std::uint32_t k = 0; k < listed; ++k) {
            const std::uint64_t b = m_bad_blk_list[lane][k].bad_blk;
            c += b >= m_FS_Start_P && b < std::uint64_t{m_FS_Start_P} + m_FS_PhysBlocks;
        }
        // Initialize has made sure the regions hold the FS blocks.
        const std::int64_t allowed = std::int64_t{m_region_num} * kRegionSlots - m_logical_blk_num;
        // This compares totals only: with 1000 slots and 980 FS blocks, 20 bad blocks pass and 21
        // fail. One region can still overflow within the total, which MapFsFmd4 finds by counting
        // per region.
        if (c > allowed)
            FailLanef(lane, noneLeft, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                      static_cast<int>(c), skt, static_cast<int>(allowed));
    }
    if (noneLeft) return true;
    const bool result = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
    // The copies hold values from T, so they can be made only once the maps are complete.
    if (!result && m_variant == Variant::Rjd && Mode() == 1) MakeExHeaderCopies();
    return result;
}

// A partition from `from` on whose blocks, bad ones skipped, reach past its
// Max Blks extent would share blocks with the next partition.
bool RjdSchemeBase::CheckExtents(int lane, bool& noneLeft, int from)
{
    const int n = static_cast<int>(m_num_code_partitions);
    for (int p = from < 1 ? 1 : from; p < n; ++p) {
        if (!Used(p) || !m_dwPartitionMaxblocks[p] || !m_dwPartitionSize[p]) continue;
        const std::uint32_t s = m_dwPartitionStartBlock[p];
        // The extent starts at the partition's own first block, so bad blocks before it cost
        // nothing: from 100 with Max Blks 20, 119 is the last value allowed. Under FMD 5 these are
        // block-table positions, not physical blocks.
        const std::uint64_t end = std::uint64_t{T(lane, s)} + m_dwPartitionMaxblocks[p];
        for (std::uint32_t L = s; L < s + m_dwPartitionSize[p]; ++L)
            if (T(lane, L) >= end)
                return FailLanef(lane, noneLeft, "Partition %d exceeds its Max Blks extent, on DUT%d \n", p,
                                 static_cast<int>(SocketNumChange(lane + 1)));
    }
    return true;
}

// Mode 0 maps nothing and mode 3 maps all up to the FS as one run of good blocks. Modes 2 and 1
// end that run at the first partition, from 2 or 4 on, that has a Max Blks extent, and place the
// rest one by one.
bool RjdSchemeBase::MapCodeFmd4(int lane, bool& noneLeft)
{
    std::uint32_t* map = m_dwBlockMap[lane];
    const int mode = Mode(), n = static_cast<int>(m_num_code_partitions);
    const int skt = static_cast<int>(SocketNumChange(lane + 1));
    // Gaps and the tail past the last partition are mapped while they fit
    // on the device; they are never programmed.
    auto inPartition = [&](std::uint32_t L) {
        for (int i = 0; i < n; ++i)
            if (Used(i) && L >= m_dwPartitionStartBlock[i] && L - m_dwPartitionStartBlock[i] < m_dwPartitionSize[i])
                return true;
        return false;
    };
    auto skip = [&](std::uint32_t L, std::uint32_t offset) {
        // The count starts at H, so block H gets the first good block. With H = 1, L = 4 and
        // physical block 2 bad, n is 3 and the good blocks 0, 1, 3, 4 give 4.
        const std::uint64_t p = GoodFrom(lane, 0, L - H() + offset);
        if (p < m_dev_blocks) map[L] = static_cast<std::uint32_t>(p);
        return p < m_dev_blocks || !inPartition(L);
    };
    auto pastDevice = [&]() {
        return FailLanef(lane, noneLeft, "Code partitions run past the device end, on DUT%d \n", skt);
    };
    if (mode == 0) return true;
    if (mode == 3) {
        for (std::uint32_t L = H(); L < m_FS_Start_L; ++L)
            if (!skip(L, 0)) return pastDevice();
        return true;
    }
    const int first = mode == 2 ? 2 : 4;
    int i0 = first;
    while (i0 < n && !(Used(i0) && m_dwPartitionMaxblocks[i0])) ++i0;
    // With few partitions the search starts above n already, as with n = 3 in mode 1, where it
    // starts at 4.
    if (i0 > n) i0 = n;
    const std::uint32_t E = i0 >= n ? m_FS_Start_L : m_dwPartitionStartBlock[i0];
    if (mode == 2) {
        for (std::uint32_t L = H(); L < E; ++L)
            if (!skip(L, 0)) return pastDevice();
    } else {
        const std::uint32_t s3 = m_dwPartitionStartBlock[3] < H() ? H() : m_dwPartitionStartBlock[3];
        // The offset moves the count of good blocks. With H = 1, partition 3 at 11 and no bad
        // blocks, L = 10 gets 9 and L = 11 gets 15, which leaves 10 to 14 free.
        for (std::uint32_t L = H(); L < E; ++L)
            if (!skip(L, L < s3 ? 0 : kMode1Gap)) return pastDevice();
    }
    std::uint64_t x = 0;
    // Ascending order matters, because each step reads the map entries its predecessor has just
    // received. Gaps between these partitions stay unmapped, unlike those in the run above.
    for (int p = i0; p < n; ++p) {
        if (!Used(p)) continue;
        const int q = p - 1;
        // A predecessor with an extent keeps all of it: placed at 200 with Max Blks 40, it moves x
        // to 240 even if it fills 30 blocks. Without one, x follows its last mapped block.
        if (Used(q) && m_dwPartitionMaxblocks[q])
            x = std::uint64_t{map[m_dwPartitionStartBlock[q]]} + m_dwPartitionMaxblocks[q];
        else if (Used(q) && m_dwPartitionSize[q])
            x = std::uint64_t{map[m_dwPartitionStartBlock[q] + m_dwPartitionSize[q] - 1]} + 1;
        for (std::uint32_t L = m_dwPartitionStartBlock[p]; L < m_dwPartitionStartBlock[p] + m_dwPartitionSize[p]; ++L) {
            while (x < m_dev_blocks && ListedBad(lane, x)) ++x;
            if (x >= m_dev_blocks) return pastDevice();
            map[L] = static_cast<std::uint32_t>(x++);
        }
    }
    // Partition i0 - 1 was placed by the run above, but partition i0 starts behind its extent, so
    // it is checked too.
    return CheckExtents(lane, noneLeft, i0 - 1);
}

// Logical FS blocks are the data blocks from m_FS_Start_L on, followed from Q by one pattern block
// per region. The image's map table picks each data block's region, and the lane's bad blocks pick
// the place inside it.
bool RjdSchemeBase::MapFsFmd4(int lane, bool& noneLeft)
{
    std::uint32_t* map = m_dwBlockMap[lane];
    const int skt = static_cast<int>(SocketNumChange(lane + 1));
    std::int64_t last = -1;
    // Searched from the top down, since unmapped gaps may lie below the FS start.
    for (std::uint32_t L = m_FS_Start_L; L-- > 0;)
        if (map[L] != kUnused) {
            last = map[L];
            break;
        }
    // An FS start on the last code block would give it to region 0's
    // pattern block too.
    if (last >= 0 && m_FS_Start_P <= last)
        return FailLanef(lane, noneLeft, "FS Image start after %d, on DUT%d, currently %d \n",
                         static_cast<int>(m_FS_Start_P), skt, static_cast<int>(last));
    const std::uint32_t R = m_region_num, Q = m_FS_Start_L + m_logical_blk_num;
    std::uint32_t* bad = m_BadBlksInRegion[lane];
    std::int64_t sum = 0;
    // With no regions one word is still allocated. The loop below fails through `ok` instead of
    // returning, so that the array is freed on every path.
    std::uint32_t* cap = static_cast<std::uint32_t*>(SchemeHostAlloc(m_flashapi_p, (R ? R : 1) * sizeof(std::uint32_t), m_src, __LINE__));
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t r = 0; r < R; ++r) {
        const std::uint64_t rs = std::uint64_t{m_FS_Start_P} + kRegionBlocks * r;
        bad[r] = 0;
        for (std::uint32_t k = 0; k < listed; ++k) {
            const std::uint64_t b = m_bad_blk_list[lane][k].bad_blk;
            bad[r] += b >= rs && b < rs + kRegionBlocks;
        }
        // cap[r] is the number of usable slots in regions 0 to r. If a region had 10 slots and the
        // first two had 2 and 0 bad blocks, cap would be 8, 18: value 7 falls in region 0, value 8
        // in region 1.
        sum += bad[r] > kRegionSlots ? 0 : kRegionSlots - bad[r];
        cap[r] = static_cast<std::uint32_t>(sum);
    }
    auto regionStart = [&](std::uint32_t r) { return std::uint64_t{m_FS_Start_P} + kRegionBlocks * r; };
    auto pattern = [&](std::uint32_t r) { map[Q + r] = static_cast<std::uint32_t>(GoodFrom(lane, regionStart(r), 0)); };
    std::uint32_t region = 0, count = 0;
    bool ok = true;
    for (std::uint32_t j = 0; j < m_logical_blk_num && ok; ++j) {
        const std::uint32_t v = ImageWord(std::uint64_t{m_MapTableOffset} + 4 + 4ull * j);   // raw offsets
        std::uint32_t k = 0;
        while (k < R && cap[k] <= v) ++k;
        if (k >= R) {
            ok = FailLanef(lane, noneLeft, "FS map table value %u of block %d has no region, on DUT%d \n", v,
                           static_cast<int>(j), skt);
        } else if (k < region) {
            // `count` covers only the current region, so a return to an earlier one would hand out
            // its blocks a second time.
            ok = FailLanef(lane, noneLeft, "FS map table value %u of block %d goes back a region, on DUT%d \n", v,
                           static_cast<int>(j), skt);
        } else {
            if (k > region) {
                // Regions stepped over hold no data but still need their pattern block.
                for (std::uint32_t r = region + 1; r < k; ++r) pattern(r);
                count = 0;
                region = k;
            }
            if (count == 0) pattern(k);
            // The count is raised before use, so the first data block gets n = 1, behind the
            // pattern block at n = 0.
            if (++count > kRegionSlots - (bad[k] > kRegionSlots ? kRegionSlots : bad[k])) {
                ok = FailLanef(lane, noneLeft, "FS region %d gets more blocks than it holds, on DUT%d \n",
                               static_cast<int>(k), skt);
            } else {
                map[m_FS_Start_L + j] = static_cast<std::uint32_t>(GoodFrom(lane, regionStart(k), count));
            }
        }
    }
    m_flashapi_p->MemFree(cap);
    if (!ok) return false;
    // Regions behind the last one used were never stepped over and get their pattern block here.
    for (std::uint32_t r = 0; r < R; ++r)
        if (map[Q + r] == kUnused) pattern(r);
    return true;
}

bool RjdSchemeBase::FMD4MapBlocks()
{
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // Cleared for failed lanes too, so they keep no block numbers from an earlier scan.
        std::memset(m_dwBlockMap[lane], 0xFF, std::size_t{m_dev_blocks} * sizeof(std::uint32_t));
        if (m_failed_lanes & (1u << lane)) continue;
        // The code map has to come first: MapFsFmd4 compares the FS start with the last mapped
        // code block.
        if (!MapCodeFmd4(lane, noneLeft) || !m_bFSArea) continue;
        if (Mode() == 1) {
            // This code layout has no FMD 4 file system: no lane can take it.
            for (int l = 0; l < MAX_SOCKET_NUM; ++l)
                if (FailLane(l, "Format 3 does not use FMD4x \n")) noneLeft = true;
            break;
        }
        MapFsFmd4(lane, noneLeft);
    }
    return noneLeft;
}
