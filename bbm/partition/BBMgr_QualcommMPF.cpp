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

void BBMgr_QualcommMPF::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    // Every error comes before the first selection change.
    m_core.Check(api, true, m_src);
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    // One code per spare-area byte.
    if (!m_pwSpecialBBmark)
        m_pwSpecialBBmark = partitionmarks::BuildFromSettings(
            api, static_cast<std::size_t>(m_spare_size) * m_dev_word_size, m_dev_word_size, m_page_size, m_src);
    m_core.SelectStepDown(api, m_dev_blocks);
}

bool BBMgr_QualcommMPF::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_QualcommMPF::GetSpecialBBmark() { return m_pwSpecialBBmark; }
