// "Generic MPF IMX27 BBT": the i.MX NFC table scheme under a registry
// entry of its own.
#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_GMPF_NFC_IMX_ECC_BBT, BBMgr_GMPF_NFC_IMX27_BBT, 121, 0x10E, "Generic MPF IMX27 BBT")
