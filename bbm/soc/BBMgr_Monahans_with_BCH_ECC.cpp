#include "BBMgr_Monahans_with_BCH_ECC.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Monahans_with_BCH_ECC, 107, 0xF8, "Monahans with BCH ECC")
