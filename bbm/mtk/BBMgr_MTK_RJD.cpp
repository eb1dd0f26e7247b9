#include "BBMgr_MTK_RJD.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MTK_RJD, 76, 0xb2, "MTK RJD/NF7/PB3 Style")

BBMgr_MTK_RJD::~BBMgr_MTK_RJD() { dbgprintf("BBMgr_MTK_RJD: dtor\n"); }
