// The partition core's stricter table checks and its job-log tables, for
// the layouts that validate every entry in reading order and print their
// partitions and remapped bad blocks.
#include <cstdio>

#include "PartitionCore.h"

// Unused entries are skipped. DataEnd counts as one past the last data block, so on a 1024-block
// device a value of 1024 still passes and 1025 raises.
void PartitionCore::CheckDataInDevice(FlashProgAPI* api, std::uint32_t devBlocks, const char* src) const
{
    for (std::uint32_t n = 0; n < m_count; ++n) {
        if (!Used(n) || DataEnd(n) <= devBlocks) continue;
        char text[96];
        std::snprintf(text, sizeof text, "%s %lu data run past the device end.", m_prefix, Numbered(n));
        api->ExceptionThrow(553, __LINE__, src, text);
    }
}

// Entries are taken in table order and the first broken rule is the one raised. m_end is
// inclusive: with 1024 blocks 1023 is the highest end accepted, and a start equal to the end is a
// partition of one block.
void PartitionCore::CheckStrict(FlashProgAPI* api, std::uint32_t devBlocks, const char* src) const
{
    for (std::uint32_t n = 0; n < m_count; ++n) {
        if (m_end[n] == kUnused) continue;
        if (m_end[n] >= devBlocks)
            api->ExceptionThrow(553, __LINE__, src, "Partition End Address exceeds device size.");
        if (m_end[n] < m_start[n])
            api->ExceptionThrow(553, __LINE__, src, "Partition Start address exceeds end address.");
        if (m_size[n] < m_length[n]) api->ExceptionThrow(553, __LINE__, src,
            "Partition length exceeds partition size.");
        // An unused previous entry ends at 0xFFFFFFFF: nothing may follow it.
        if (n > 0 && m_start[n] <= m_end[n - 1]) api->ExceptionThrow(553, __LINE__, src, "Partition overlap.");
    }
}

// Gives the index after the last used entry, not the number of used ones: with only entries 0 and
// 3 used the result is 4, and with none it is 0. A loop up to it must still test Used for holes.
std::uint32_t PartitionCore::UsedPrefix() const
{
    std::uint32_t used = 0;
    for (std::uint32_t n = 0; n < m_count; ++n)
        if (Used(n)) used = n + 1;
    return used;
}

void PartitionCore::PostPartitionTable(FlashProgAPI* api, int lane, std::uint32_t n) const
{
    // The heading goes out before the Used test, so it appears even when entry 0 is unused. A
    // caller that starts above 0 gets rows without it.
    if (n == 0) api->EvtLogPost("Skt P StartB EndB Size BB");
    if (!Used(n)) return;
    char line[96];
    // The socket column counts down from kLanes: lane 0 prints as kLanes, the last lane as 1.
    std::snprintf(line, sizeof line, "%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(kLanes - lane),
                  static_cast<unsigned>(n), static_cast<int>(m_start[n]), static_cast<int>(m_end[n]),
                  static_cast<int>(m_length[n]), static_cast<int>(m_bad[lane][n]));
    api->EvtLogPost(line);
}

void PartitionCore::PostMappedBlocks(FlashProgAPI* api, int lane, const BB_LIST_ENTRY* list,
                                     std::uint32_t listed) const
{
    if (!list || !m_map[lane]) return;
    for (std::uint32_t i = 0; i < listed; ++i) {
        const std::uint32_t b = list[i].bad_blk;
        // A listed block beyond the map is shown as going to kNoBlock; without the bound the
        // lookup would read past the lane's map.
        const std::uint32_t to = b < m_mapBlocks ? m_map[lane][b] : kNoBlock;
        char line[96];
        std::snprintf(line, sizeof line, "SKT:%d, Blocks mapped %d --> %d", kLanes - lane, static_cast<int>(b),
                      static_cast<int>(to));
        api->EvtLogPost(line);
    }
}
