#include "BBMgr_MODE4.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_MODE4, 3, 0x35, "Brenmoor Mode4 style")

const ModeTableLayout BBMgr_MODE4::kLayout = {"BBMgr_MODE4", "NAND128MMODE4", 1, 19, false};
