#include "BBMgr_MTK.h"

#include "BBSchemeRegistry.h"
#include "MtkCodes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MTK, 35, 0x63, "MTK File Trans format")

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("BBMgr_MTK: dtor\n"); }

void BBMgr_MTK::GetECCVal(const unsigned char* data, unsigned char* ecc) { codes::MtkHammingEcc512(data, ecc); }
