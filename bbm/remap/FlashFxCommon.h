// What both FlashFX designs share beside their layouts: a formatted
// job-log line and the lookups in a lane's list.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "BadBlockMgr.h"

namespace flashfx {

inline void PostLine(FlashProgAPI* api, const char* fmt, va_list ap)
{
    char text[320];
    std::vsnprintf(text, sizeof text, fmt, ap);
    api->EvtLogPost(text);
}

// The replacement of the first list entry for `block`, or the block itself.
inline unsigned long ReplacementOf(const BB_LIST_ENTRY* list, std::uint32_t listed, unsigned long block)
{
    for (std::uint32_t k = 0; k < listed; ++k)
        if (list[k].bad_blk == block) return list[k].repl_blk;
    return block;
}

inline bool Listed(const BB_LIST_ENTRY* list, std::uint32_t listed, unsigned long block)
{
    for (std::uint32_t k = 0; k < listed; ++k)
        if (list[k].bad_blk == block) return true;
    return false;
}

}  // namespace flashfx
