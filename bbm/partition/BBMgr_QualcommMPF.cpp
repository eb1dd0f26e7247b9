#include "BBMgr_QualcommMPF.h"

#include "BBSchemeRegistry.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_QualcommMPF";

BB_SCHEME_REGISTER(BBMgr_QualcommMPF, 17, 0x1A, "Qualcomm Multiple Partition style")

BBMgr_QualcommMPF::~BBMgr_QualcommMPF()
{
    dbgprintf("BBMgr_QualcommMPF: dtor\n");
    m_core.Release(m_flashapi_p);
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_QualcommMPF::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, kSrc);
    // Every error comes before the first selection change.
    m_core.Check(api, true, kSrc);
    m_core.AllocateMaps(api, m_dev_blocks, kSrc);
    // One code per spare-area byte.
    if (!m_pwSpecialBBmark)
        m_pwSpecialBBmark =
            partitionmarks::BuildFromSettings(api, static_cast<std::size_t>(m_spare_size) * m_dev_word_size,
                                              m_dev_word_size, m_page_size, kSrc);
    m_core.SelectStepDown(api, m_dev_blocks);
}

void BBMgr_QualcommMPF::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    m_core.Translate(logical, physical);
}

std::uint32_t BBMgr_QualcommMPF::NumBlocksProgGet() { return m_dev_blocks; }

bool BBMgr_QualcommMPF::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return MapBlocks();
}

bool BBMgr_QualcommMPF::MapBlocks()
{
    std::uint32_t listed[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) listed[i] = ListedInList(i);
    return m_core.MapLanes(m_bad_blk_list, listed, m_dev_blocks, {},
                           [this](int lane, const char* text) { return ReportLane(lane, text); }, kSrc);
}

unsigned char* BBMgr_QualcommMPF::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                                 ImagePageInfo& window)
{
    dest = nullptr;
    if (!m_core.InsideOnLanes(static_cast<std::uint32_t>(block), ActiveLaneMask())) return nullptr;
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}

bool BBMgr_QualcommMPF::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_QualcommMPF::GetSpecialBBmark() { return m_pwSpecialBBmark; }
