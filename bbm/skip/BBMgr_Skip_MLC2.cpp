#include "BBMgr_Skip_MLC2.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_MLC2, 41, 0x8A, "Skip bad blocks MLC2")
