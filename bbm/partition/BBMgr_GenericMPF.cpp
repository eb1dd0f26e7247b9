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

void BBMgr_GenericMPF::CheckStartAndLength() const
{
    for (std::uint32_t n = 0; n < m_core.Count(); ++n) {
        if (!m_core.Used(n)) continue;
        const std::uint32_t start = m_core.Start(n);
        if (static_cast<std::int32_t>(start) < 0 || start > m_dev_blocks)
            m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, "Partition Start Address is invalid value.");
        // Summed wide: a huge Length must not wrap into a small end.
        const std::uint64_t end = static_cast<std::uint64_t>(start) + m_core.Length(n);
        if (end > m_dev_blocks)
            m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, "Partition Length is invalid value.");
    }
}

void BBMgr_GenericMPF::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    // Every error comes before the first selection change.
    CheckStartAndLength();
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
