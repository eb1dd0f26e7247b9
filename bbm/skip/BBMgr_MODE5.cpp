#include "BBMgr_MODE5.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_MODE5, 4, 0x48, "Brenmoor Mode5 style")

const ModeTableLayout BBMgr_MODE5::kLayout = {"BBMgr_MODE5", "NAND002GMODE5", 2, 20, true};
