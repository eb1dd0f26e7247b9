#include "BBMgr_Skip_MLC4.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_MLC4, 42, 0xB0, "Skip bad blocks MLC4")
