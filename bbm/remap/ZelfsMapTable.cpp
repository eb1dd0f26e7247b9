#include "ZelfsMapTable.h"

#include <algorithm>
#include <cstring>

#include "PageBytes.h"

namespace zelfs {

void PutMapTable(std::uint8_t* table, std::uint32_t word1, std::uint32_t word2, const std::uint32_t* entries,
                 std::size_t count)
{
    PutLe32(table, kSignature);
    PutLe32(table + kWord1Offset, word1);
    PutLe32(table + kWord2Offset, word2);
    count = std::min(count, kEntriesPerTable);
    for (std::size_t e = 0; e < kEntriesPerTable; ++e)
        PutLe32(table + kEntriesOffset + e * kEntryBytes, e < count ? entries[e] : kNoEntry);
    std::memset(table + kClearedOffset, 0, kSumOffset - kClearedOffset);
    PutLe32(table + kSumOffset, MapTableSum(table));
}

std::uint32_t MapTableSum(const std::uint8_t* table)
{
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < kSumOffset; at += 4) sum += GetLe32(table + at);
    return sum;
}

}  // namespace zelfs
