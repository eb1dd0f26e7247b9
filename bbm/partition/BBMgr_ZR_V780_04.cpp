#include "BBMgr_ZR_V780_04.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_ZR_V780_04, 87, 0xB6, "Zelcoria V780 0.4")

const Qmp21Style BBMgr_ZR_V780_04::kStyle = {"BBMgr_ZR_V780_04", "bbm\\BBMgr_ZR_V780_04", true, false};
