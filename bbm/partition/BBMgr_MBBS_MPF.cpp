#include "BBMgr_MBBS_MPF.h"

#include "BBSchemeRegistry.h"
#include "LM_Phapi.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MBBS_MPF, 102, 0xF3, "Multi bad block scheme multi partition style")

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF()
{
    dbgprintf("BBMgr_MBBS_MPF: dtor\n");
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_MBBS_MPF::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitions();
    ReadBoundary(0);
    ReadBoundary(1);
    // The mark array's errors before any selection change.
    if (!m_pwSpecialBBmark)
        m_pwSpecialBBmark = partitionmarks::BuildFromSettings(
            m_flashapi_p, static_cast<std::size_t>(m_spare_size) * m_dev_word_size, m_dev_word_size, m_page_size,
            m_src);
    SelectStepDown();
    Allocate();
}

bool BBMgr_MBBS_MPF::MapBlocks()
{
    bool noneLeft = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        ResetLane(s);
        MapInUnits(s, 0, m_dwBBSPartition[0], 1, noneLeft);
        MapInUnits(s, m_dwBBSPartition[0] + 1, m_dwBBSPartition[1], 2, noneLeft);
    }
    if (MapSkipped(m_dwBBSPartition[1] + 1)) noneLeft = true;
    return noneLeft;
}

bool BBMgr_MBBS_MPF::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return MapBlocks();
}

int BBMgr_MBBS_MPF::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    return MappedPageData(block, page, mode, data, window);
}

bool BBMgr_MBBS_MPF::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_MBBS_MPF::GetSpecialBBmark() { return m_pwSpecialBBmark; }
