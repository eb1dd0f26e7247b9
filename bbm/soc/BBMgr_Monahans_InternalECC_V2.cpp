#include "BBMgr_Monahans_InternalECC_V2.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Monahans_InternalECC_V2, 93, 0xE9, "Monahans with InternalECC V2")

void BBMgr_Monahans_InternalECC_V2::ReadSchemeSettings()
{
    unsigned long v = 1;
    m_flashapi_p->SettingValueGet("OMAP ECC Block Cnt", &v);
    m_iOmapEccBlockCnt = static_cast<std::int32_t>(v);
}
