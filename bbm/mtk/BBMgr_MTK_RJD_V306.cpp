#include "BBMgr_MTK_RJD_V306.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_MTK_RJD_V306, 94, 0xb9, "MTK RJD/NF7/PB3 Style V306")

BBMgr_MTK_RJD_V306::~BBMgr_MTK_RJD_V306() = default;
