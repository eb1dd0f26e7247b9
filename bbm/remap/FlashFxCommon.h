// What both FlashFX designs share beside their layouts: a formatted
// job-log line.
#pragma once
#include <cstdarg>
#include <cstdio>

#include "ProgAPI.h"

namespace flashfx {

inline void PostLine(FlashProgAPI* api, const char* fmt, va_list ap)
{
    char text[320];
    std::vsnprintf(text, sizeof text, fmt, ap);
    api->EvtLogPost(text);
}

}  // namespace flashfx
