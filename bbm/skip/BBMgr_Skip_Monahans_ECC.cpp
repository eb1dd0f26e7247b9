#include "BBMgr_Skip_Monahans_ECC.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Skip_Monahans_ECC, 69, 0xC0, "Skip With Monahans ECC")

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() { dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n"); }

