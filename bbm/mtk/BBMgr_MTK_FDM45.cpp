#include "BBMgr_MTK_FDM45.h"

#include "BBSchemeRegistry.h"
#include "MtkCodes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MTK_FDM45, 55, 0x9d, "MTK NAND FDM 4.5")

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

void BBMgr_MTK_FDM45::make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data)
{
    codes::MtkEcc2Of256(data, ecc);
}

void BBMgr_MTK_FDM45::make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data) { codes::MtkEcc2Of8(data, ecc); }
