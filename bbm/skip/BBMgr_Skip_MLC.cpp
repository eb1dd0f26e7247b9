#include "BBMgr_Skip_MLC.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_MLC, 26, 0x62, "Skip Bad Blocks for MLC")
