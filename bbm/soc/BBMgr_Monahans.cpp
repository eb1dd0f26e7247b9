#include "BBMgr_Monahans.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Monahans, 29, 0x6C, "Monahans BBM")
