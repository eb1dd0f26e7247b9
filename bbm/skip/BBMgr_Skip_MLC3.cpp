#include "BBMgr_Skip_MLC3.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_MLC3, 53, 0x8B, "Skip bad blocks MLC3")
