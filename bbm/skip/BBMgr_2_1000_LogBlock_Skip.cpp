#include "BBMgr_2_1000_LogBlock_Skip.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_2_1000_LogBlock_Skip, 13, 0x36, "1000 Logical Block Skip 2.0")

const ZoneSkipStyle BBMgr_2_1000_LogBlock_Skip::kStyle = {"BBMgr_2_1000_LogBlock_Skip", false};

void BBMgr_2_1000_LogBlock_Skip::Initialize()
{
    // This style learns its zones only now.
    SetZones();
    BBMgr_ZoneSkip::Initialize();
}
