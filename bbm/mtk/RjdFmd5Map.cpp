// FMD 5 placement: code partitions from the image's block table, FS
// regions from their descriptors with reserve groups.
#include <cstring>

#include "RjdSchemeBase.h"

namespace {
// Block-table entries skipped before partition 3 when it follows its
// predecessor directly.
constexpr std::uint32_t kPartition3Gap = 5;
}  // namespace

// Partition 0 follows the plain skip rule; the later ones take their blocks from the image's table
// in order. `map` receives the physical block and `idx` the table position it came from, which T
// returns for the table pages.
bool RjdSchemeBase::MapCodeFmd5(int lane, bool& noneLeft)
{
    std::uint32_t* map = m_dwBlockMap[lane];
    std::uint32_t* idx = m_dwMapTableIndex[lane];
    const int skt = static_cast<int>(SocketNumChange(lane + 1));
    const std::uint32_t size0 = m_dwPartitionSize[0];
    for (std::uint32_t L = H(); L < H() + size0; ++L) {
        const std::uint64_t p = GoodFrom(lane, 0, L - H());
        if (p >= m_dev_blocks)
            return FailLanef(lane, noneLeft, "Code partitions run past the device end, on DUT%d \n", skt);
        map[L] = static_cast<std::uint32_t>(p);
    }
    const int n = static_cast<int>(m_num_code_partitions);
    if (n < 2) return true;
    std::uint64_t t = 0;
    if (size0) {
        const std::uint32_t last0 = map[H() + size0 - 1];
        // The table is entered right behind partition 0's last block: found at entry 9, it makes t
        // = 10. An empty partition 0 leaves t at 0.
        std::uint32_t i = 0;
        while (i < m_block_table_count && GetBlkDataInFile(i) != last0) ++i;
        if (i >= m_block_table_count)
            return FailLanef(lane, noneLeft, "Block table has no entry for block %d, on DUT%d \n",
                             static_cast<int>(last0), skt);
        t = i + 1;
    }
    for (int p = 1; p < n; ++p) {
        if (!Used(p)) continue;
        const int q = p - 1;
        // The next partition starts behind the whole extent, counted in table entries: first entry
        // 40 and Max Blks 30 give 70, even if fewer were used. Partition 0 has no positions in
        // idx, hence p >= 2.
        if (p >= 2 && Used(q) && m_dwPartitionMaxblocks[q] && idx[m_dwPartitionStartBlock[q]] != kUnused)
            t = std::uint64_t{idx[m_dwPartitionStartBlock[q]]} + m_dwPartitionMaxblocks[q];
        const std::uint64_t prevEnd = p == 1 ? std::uint64_t{H()} + size0
                                             : std::uint64_t{m_dwPartitionStartBlock[q]} + m_dwPartitionSize[q];
        if (m_dwPartitionStartBlock[3] == prevEnd) t += kPartition3Gap;
        const std::uint32_t s = m_dwPartitionStartBlock[p];
        for (std::uint32_t L = s; L < s + m_dwPartitionSize[p]; ++L) {
            std::uint32_t e = 0;
            // A bad block uses up its table entry. If entries 10, 11, 12 name blocks 50, 51, 52
            // and 51 is bad, two logical blocks get 50 and 52, with positions 10 and 12.
            for (;;) {
                if (t >= m_block_table_count)
                    return FailLanef(lane, noneLeft, "Block table runs out for partition %d, on DUT%d \n", p, skt);
                e = GetBlkDataInFile(static_cast<std::uint32_t>(t));
                if (e >= m_dev_blocks)
                    return FailLanef(lane, noneLeft, "Block table entry %d lies past the device, on DUT%d \n",
                                     static_cast<int>(t), skt);
                if (!ListedBad(lane, e)) break;
                ++t;
            }
            map[L] = e;
            idx[L] = static_cast<std::uint32_t>(t++);
        }
    }
    return CheckExtents(lane, noneLeft, 1);
}

// A region's map block is logical block M and its data blocks follow from M + 1. An entry holds
// the physical block above its low 8 bits, which give the group; a bad data block is replaced only
// from the reserves of its own group.
bool RjdSchemeBase::MapFsFmd5(int lane, bool& noneLeft)
{
    std::uint32_t* map = m_dwBlockMap[lane];
    ReMap* rec = m_dwReMapIndex[lane];
    const int skt = static_cast<int>(SocketNumChange(lane + 1));
    std::memset(rec, 0xFF, (m_blk_bad_max + 1) * sizeof(ReMap));
    m_remap_count[lane] = 0;
    for (std::uint32_t g = 0; g < m_region_num; ++g) {
        const Region& rg = m_logical_remap_blk[g];
        const std::uint32_t* ent = m_region_entries + rg.first_entry;
        const std::uint32_t M = rg.log_blk_num;
        std::uint32_t rvd[kMaxGroups];
        // Each group has its own cursor into the shared reserve entries. Cursors only move
        // forward, so a reserve is not given out twice.
        for (std::uint32_t k = 0; k < kMaxGroups; ++k) rvd[k] = rg.rvd_start;
        for (std::uint32_t j = 0; j < rg.data_blk_num; ++j) {
            const std::uint32_t L = M + 1 + j;
            const std::uint32_t e = ent[j];
            map[L] = e >> 8;
            // A loop, because the replacement may be bad as well. Each try leaves a record, so one
            // data block can have several in a row, the last naming the block in use.
            while (ListedBad(lane, map[L])) {
                const std::uint32_t grp = e & 0xFFu;   // below GroupNum: checked at the scan
                while (rvd[grp] < rg.physical_blk_num && (ent[rvd[grp]] & 0xFFu) != grp) ++rvd[grp];
                if (rvd[grp] >= rg.physical_blk_num)
                    return FailLanef(lane, noneLeft,
                                     "Found too many bad blocks on DUT%d, no reserve block left in FS region %d \n",
                                     skt, static_cast<int>(g));
                // The clearing above covers m_blk_bad_max + 1 records, so the last one stays 0xFF
                // even when the limit is reached.
                if (m_remap_count[lane] >= m_blk_bad_max)
                    return FailLanef(lane, noneLeft, "Found too many bad blocks on DUT%d, too many FS replacements \n",
                                     skt);
                map[L] = ent[rvd[grp]] >> 8;
                // Dividing by the group count turns the entry's index into a number within the
                // group: entry 82 with 4 groups gives 20, and the record keeps both 20 and 21.
                const std::uint32_t ordinal = rvd[grp] / rg.group_num;
                rec[m_remap_count[lane]++] = {static_cast<std::uint8_t>(g), static_cast<std::uint16_t>(j),
                                              static_cast<std::uint8_t>(grp), static_cast<std::uint16_t>(ordinal + 1),
                                              static_cast<std::uint16_t>(ordinal)};
                ++rvd[grp];
            }
            // Checked after replacement, so it is the block really used that must not lie below
            // the FS start.
            if (g == 0 && j == 0 && map[L] < m_FS_Start_P)
                return FailLanef(lane, noneLeft, "FS Image start after %d, on DUT%d, currently %d \n",
                                 static_cast<int>(m_FS_Start_P), skt, static_cast<int>(map[L]));
        }
        // The map block: the highest good group-0 entry above the reserves
        // in use.
        std::int64_t x = std::int64_t{rg.physical_blk_num} - 1;
        std::uint32_t e = 0;
        for (;;) {
            while (x > rvd[0] && ListedBad(lane, ent[x] >> 8)) --x;
            // This search has to follow the data loop, when rvd[0] is final. Entries at or below
            // that cursor are not taken, which keeps the map block apart from group 0's
            // replacements.
            if (x <= rvd[0])
                return FailLanef(lane, noneLeft, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n",
                                 skt);
            e = ent[x--];
            // A good block of another group is passed over; x already points below it.
            if ((e & 0xFFu) == 0) break;
        }
        map[M] = e >> 8;
    }
    return true;
}

bool RjdSchemeBase::FMD5MapBlocks()
{
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // Maps, positions and record counts are reset even for failed lanes, so the page builders
        // find nothing from an earlier scan.
        std::memset(m_dwBlockMap[lane], 0xFF, std::size_t{m_dev_blocks} * sizeof(std::uint32_t));
        std::memset(m_dwMapTableIndex[lane], 0xFF, std::size_t{m_dev_blocks} * sizeof(std::uint32_t));
        m_remap_count[lane] = 0;
        if (m_failed_lanes & (1u << lane)) continue;
        if (!MapCodeFmd5(lane, noneLeft) || !m_bFSArea) continue;
        MapFsFmd5(lane, noneLeft);
    }
    return noneLeft;
}
