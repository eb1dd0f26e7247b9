#include "BBMgr_Skip_MLC5.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Skip_MLC5, 43, 0xBA, "Skip bad blocks MLC5")
