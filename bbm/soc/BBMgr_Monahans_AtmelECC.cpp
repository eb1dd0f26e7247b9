#include "BBMgr_Monahans_AtmelECC.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_Monahans_AtmelECC, 70, 0xC9, "Monahans with AtmelECC")

void BBMgr_Monahans_AtmelECC::ReadSchemeSettings()
{
    unsigned long v = 0;
    m_bEccByteSwap = m_flashapi_p->SettingValueGet("ECC Byte Swap Enable", &v) && v != 0;
}
