#include "BBMgr_QMPBRCMECC.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

BB_SCHEME_REGISTER_UNIT(BBMgr_QMP_BRCM_ECC, BBMgr_QMPBRCMECC, 98, 0xE7, "QMP with BRCM ECC")

void BBMgr_QMP_BRCM_ECC::Constructed() { dbgprintf("BBMgr_QMP_BRCM_ECC construct\n"); }

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

void BBMgr_QMP_BRCM_ECC::Initialize()
{
    dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
}
