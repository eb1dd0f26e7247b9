#include "ReserveArea.h"

#include <algorithm>

ReserveWalk::ReserveWalk(const BB_LIST_ENTRY* list, std::uint32_t listed, std::int64_t first, Direction dir)
    : m_next(first), m_dir(dir)
{
    if (list) {
        m_bad.reserve(listed);
        for (std::uint32_t i = 0; i < listed; ++i) m_bad.push_back(list[i].bad_blk);
    }
    std::sort(m_bad.begin(), m_bad.end());
}

bool ReserveWalk::Listed(std::int64_t block) const
{
    if (block < 0 || block > static_cast<std::int64_t>(UINT32_MAX)) return false;
    return std::binary_search(m_bad.begin(), m_bad.end(), static_cast<std::uint32_t>(block));
}

std::int64_t ReserveWalk::Next()
{
    while (Listed(m_next)) m_next += m_dir;
    const std::int64_t block = m_next;
    m_next += m_dir;
    return block;
}

bool ListedReplacement(const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint64_t block,
                       std::uint32_t* replacement)
{
    if (!list) return false;
    for (std::uint32_t i = 0; i < listed; ++i) {
        if (list[i].bad_blk != block) continue;
        *replacement = list[i].repl_blk;
        return true;
    }
    return false;
}

void SwitchOutOfProgramming(FlashProgAPI* api, std::uint32_t first, std::uint32_t end)
{
    for (std::uint32_t b = first; b < end; ++b) api->BlockSelectSet(1, b, 0);
    api->BlockSelectCommit();
}
