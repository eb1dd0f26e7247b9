#include "BBMgr_Monahans_InternalECC.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Monahans_InternalECC, 92, 0xE6, "Monahans with InternalECC")
