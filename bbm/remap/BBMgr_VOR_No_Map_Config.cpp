#include "BBMgr_VOR_No_Map_Config.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgrVOR_No_Map_Config, BBMgr_VOR_No_Map_Config, 84, 0xA9, "VOR No Map Config style")

BBMgrVOR_No_Map_Config::~BBMgrVOR_No_Map_Config() { dbgprintf("BBMgrVOR_No_Map_Config: dtor\n"); }
