#include "BBMgr_GenericMPF.h"

#include "BBSchemeRegistry.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_GenericMPF";

BB_SCHEME_REGISTER(BBMgr_GenericMPF, 23, 0x74, "Generic Multiple Partition")

BBMgr_GenericMPF::~BBMgr_GenericMPF()
{
    dbgprintf("BBMgr_GenericMPF: dtor\n");
    m_core.Release(m_flashapi_p);
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_GenericMPF::CheckStartAndLength() const
{
    for (std::uint32_t n = 0; n < m_core.Count(); ++n) {
        if (!m_core.Used(n)) continue;
        const std::uint32_t start = m_core.Start(n);
        if (static_cast<std::int32_t>(start) < 0 || start > m_dev_blocks)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Partition Start Address is invalid value.");
        // Summed wide: a huge Length must not wrap into a small end.
        const std::uint64_t end = static_cast<std::uint64_t>(start) + m_core.Length(n);
        if (end > m_dev_blocks)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Partition Length is invalid value.");
    }
}

void BBMgr_GenericMPF::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, kSrc);
    // Every error comes before the first selection change.
    CheckStartAndLength();
    m_core.Check(api, false, kSrc);
    m_core.AllocateMaps(api, m_dev_blocks, kSrc);
    if (!m_pwSpecialBBmark) {
        const unsigned short mark = partitionmarks::FactoryMarkCode(api, m_dev_word_size, kSrc);
        m_pwSpecialBBmark = SchemeHostAllocFilled<unsigned short>(api, kMarkEntries * sizeof(unsigned short), 0,
                                                                  kSrc, __LINE__);
        m_pwSpecialBBmark[0] = mark;
        m_pwSpecialBBmark[5] = mark;
        m_pwSpecialBBmark[6] = specialmark::kEnd;
    }
    // The host applies the selection at the commit.
    m_core.SelectAllOutDataIn(api, m_dev_blocks);
}

void BBMgr_GenericMPF::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    m_core.Translate(logical, physical);
}

std::uint32_t BBMgr_GenericMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_GenericMPF::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return MapBlocks();
}

bool BBMgr_GenericMPF::MapBlocks()
{
    std::uint32_t listed[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) listed[i] = ListedInList(i);
    return m_core.MapLanes(m_bad_blk_list, listed, m_dev_blocks, {},
                           [this](int lane, const char* text) { return ReportLane(lane, text); }, kSrc);
}

unsigned char* BBMgr_GenericMPF::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                                ImagePageInfo& window)
{
    dest = nullptr;
    if (!m_core.InsideOnLanes(static_cast<std::uint32_t>(block), ActiveLaneMask())) return nullptr;
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= kSmallPageWords; }

unsigned short* BBMgr_GenericMPF::GetSpecialBBmark() { return m_pwSpecialBBmark; }
