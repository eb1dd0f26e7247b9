#include "BBMgr_QualcommMPF.h"

#include "BBSchemeRegistry.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_QualcommMPF, 17, 0x1A, "Qualcomm Multiple Partition style")

const PartitionLayout BBMgr_QualcommMPF::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageSkt};

BBMgr_QualcommMPF::~BBMgr_QualcommMPF()
{
    dbgprintf("BBMgr_QualcommMPF: dtor\n");
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_QualcommMPF::Initialize() { InitializeFixedStepDown(m_pwSpecialBBmark); }

bool BBMgr_QualcommMPF::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_QualcommMPF::GetSpecialBBmark() { return m_pwSpecialBBmark; }
