#include "BBMgr_VOR_No_Map.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgrVOR_No_Map, BBMgr_VOR_No_Map, 36, 0x7F, "VOR No Map style")

BBMgrVOR_No_Map::~BBMgrVOR_No_Map() { dbgprintf("BBMgrVOR_No_Map: dtor\n"); }
