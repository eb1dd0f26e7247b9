#include "BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "Hamming.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Skip_ECC_BL, 116, 0x105, "Skip ECC BL")

const PartitionLayout BBMgr_Skip_ECC_BL::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageSkt};

namespace {
constexpr std::size_t kImageHeadBytes = 8;   // the table follows them
constexpr std::size_t kTableOnPage = 32;
constexpr std::size_t kHammingSector = 256;
constexpr std::size_t kHammingSectorsMost = 8;
constexpr std::size_t kHammingStep = 4;      // second, first, third, 0xFF
constexpr std::size_t kPageSlack = 100;
}  // namespace

BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL()
{
    dbgprintf("BBMgr_Skip_ECC_BL: dtor\n");
    if (!m_flashapi_p) return;
    for (auto& t : m_pBlockTable) SchemeHostFree(m_flashapi_p, t);
    for (auto& b : m_pPageBuf) SchemeHostFree(m_flashapi_p, b);
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_Skip_ECC_BL::Initialize()
{
    InitializeFixedStepDown(m_pwSpecialBBmark);
    FlashProgAPI* api = m_flashapi_p;
    for (auto& t : m_pBlockTable)
        if (!t) t = SchemeHostAllocFilled<unsigned char>(api, kTableBytes, 0xFF, m_src, __LINE__);
    for (auto& b : m_pPageBuf)
        if (!b) b = SchemeHostAllocFilled<unsigned char>(api, m_page_sz_bytes + kPageSlack, 0xFF, m_src, __LINE__);
}

bool BBMgr_Skip_ECC_BL::BadBlocksReadNotify()
{
    const bool noneLeft = PartitionScheme::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t* map = m_core.Map(s);
        for (std::size_t k = 0; k + 1 < kTableBytes; ++k) {
            const std::uint32_t p = map && k + 1 < m_dev_blocks ? map[k + 1] : PartitionCore::kNoBlock;
            m_pBlockTable[s][k] = p == PartitionCore::kNoBlock ? 0xFF : static_cast<unsigned char>(p & 0xFF);
        }
    }
    return noneLeft;
}

int BBMgr_Skip_ECC_BL::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                   ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page != 0) return 0;
    mode = DATA_MODE_PER_SOCKET;
    const unsigned char* image = data[0];
    std::size_t sectors = m_mainarea_sz_bytes / kHammingSector;
    if (sectors > kHammingSectorsMost) sectors = kHammingSectorsMost;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        unsigned char* buf = m_pPageBuf[s];
        std::memset(buf, 0xFF, m_page_sz_bytes);
        std::memcpy(buf, image, m_mainarea_sz_bytes);
        std::memcpy(buf + kImageHeadBytes, m_pBlockTable[s], kTableOnPage);
        for (std::size_t j = 0; j < sectors; ++j) {
            unsigned char first = 0;
            unsigned char second = 0;
            unsigned char third = 0;
            SmartMediaEcc21(buf + kHammingSector * j, &first, &second, &third);
            unsigned char* code = buf + m_mainarea_sz_bytes + kHammingStep * j;
            code[0] = second;
            code[1] = first;
            code[2] = third;
        }
        data[s] = buf;
    }
    return 0;
}

bool BBMgr_Skip_ECC_BL::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_Skip_ECC_BL::GetSpecialBBmark() { return m_pwSpecialBBmark; }
