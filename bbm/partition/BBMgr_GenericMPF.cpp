#include "BBMgr_GenericMPF.h"

#include "BBSchemeRegistry.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_GenericMPF, 23, 0x74, "Generic Multiple Partition")

const PartitionLayout BBMgr_GenericMPF::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

BBMgr_GenericMPF::~BBMgr_GenericMPF()
{
    dbgprintf("BBMgr_GenericMPF: dtor\n");
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_GenericMPF::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    // Every error comes before the first selection change.
    m_core.CheckStartAndLength(api, m_dev_blocks, m_src);
    m_core.Check(api, false, m_src);
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    if (!m_pwSpecialBBmark) {
        const unsigned short mark = partitionmarks::FactoryMarkCode(api, m_dev_word_size, m_src);
        m_pwSpecialBBmark = partitionmarks::BuildAt(api, kMarkEntries, 6, mark, {0, 5}, nullptr, m_src);
    }
    // The host applies the selection at the commit.
    m_core.SelectAllOutDataIn(api, m_dev_blocks);
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= kSmallPageWords; }

unsigned short* BBMgr_GenericMPF::GetSpecialBBmark() { return m_pwSpecialBBmark; }
