#include "BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "BchCodes.h"
#include "CellTable.h"
#include "LM_Phapi.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MBBS_MPF_BCH4, 109, 0xF9, "Multi bad block scheme multi partition style")

namespace {

const codes::BbtCopy kCopy[2] = {codes::BbtCopy::Main, codes::BbtCopy::Mirror};  // logical N-1, N-2

}  // namespace

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4()
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
    for (auto& p : m_pLogicPage) SchemeHostFree(m_flashapi_p, p);
    for (auto& p : m_pPhysicalPage) SchemeHostFree(m_flashapi_p, p);
}

void BBMgr_MBBS_MPF_BCH4::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kMinSpare)
        api->ExceptionThrow(553, __LINE__, m_src, "This BBM only support large page device.");
    if (static_cast<std::uint64_t>(m_mainarea_sz_bytes) * 4 < m_dev_blocks)
        api->ExceptionThrow(553, __LINE__, m_src, "BBTable format is wrong.");
    ReadPartitions();
    ReadBoundary(0);
    unsigned long v = 3;
    api->SettingValueGet("MBBS BCH4: Blocks Group for U-Boot", &v);
    // A group of no block would never step on.
    if (v == 0 || v > m_dev_blocks)
        api->ExceptionThrow(553, __LINE__, m_src, "Unexpected setting for MBBS BCH4: Blocks Group for U-Boot");
    m_dwUbootBlocksGroup = static_cast<std::uint32_t>(v);
    const std::uint32_t b0 = m_dwBBSPartition[0];
    if (m_table.Used(b0) && m_table.Length(b0) % m_dwUbootBlocksGroup != 0)
        api->ExceptionThrow(553, __LINE__, m_src, "U-Boot Size must be multiple of Blocks Group.");
    v = 0;
    m_bResetBBTVersion = api->SettingValueGet("MBBS BCH4: BB-Table Init Version", &v) && v != 0;
    m_dwBBTInitVersion = static_cast<std::uint32_t>(v);
    unsigned long location = m_dev_blocks - 1;
    unsigned long reserved = 4;
    api->SettingValueGet("BB-Table location", &location);
    api->SettingValueGet("BB-Table reserved block number", &reserved);
    if (location >= m_dev_blocks || reserved - 1 > location || reserved < 2)
        api->ExceptionThrow(553, __LINE__, m_src, "BB-Table location or reserved block number error.");
    m_dwBBTLocation = static_cast<std::uint32_t>(location);
    m_dwBBTReservedBlocks = static_cast<std::uint32_t>(reserved);
    SelectStepDown();
    for (std::uint32_t j = 0; j < 2; ++j) {
        const std::uint32_t b = m_dev_blocks - 1 - j;
        if (api->BlockSelectGet(1, b)) {
            char text[96];
            std::snprintf(text, sizeof text, "Warning: BBT reserved block %d may be replaced with BBT information!\n",
                          static_cast<int>(b));
            api->EvtLogPost(text);
        }
        api->BlockSelectSet(1, b, 1);
    }
    api->BlockSelectCommit();
    Allocate();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m_pLogicPage[s])
            m_pLogicPage[s] = SchemeHostAllocFilled<unsigned char>(api, m_phys_page_sz_bytes, 0xFF, m_src, __LINE__);
        if (!m_pPhysicalPage[s])
            m_pPhysicalPage[s] =
                SchemeHostAllocFilled<unsigned char>(api, m_phys_page_sz_bytes, 0xFF, m_src, __LINE__);
    }
}

// ------------------------------------------------------------ page layout

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(unsigned char* physical, const unsigned char* logical)
{
    if (!physical || !logical)
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, "ConvertLogicPageToPhysicalPage() Parameter error");
    const unsigned char* spare = logical + kMainBytes;
    for (std::uint32_t k = 0; k < kSectors; ++k) {
        std::memcpy(physical + kRawSector * k, logical + kSectorBytes * k, kSectorBytes);
        std::memcpy(physical + kRawSector * k + kSectorBytes, spare + kParityBytes * k, kParityBytes);
    }
    std::memcpy(physical + kRawSector * kSectors, spare + kSpareRest, m_spare_sz_bytes - kSpareRest);
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(unsigned char* logical, const unsigned char* physical)
{
    if (!physical || !logical)
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, "ConvertPhysicalPageToLogicPage() Parameter error");
    unsigned char* spare = logical + kMainBytes;
    for (std::uint32_t k = 0; k < kSectors; ++k) {
        std::memcpy(logical + kSectorBytes * k, physical + kRawSector * k, kSectorBytes);
        std::memcpy(spare + kParityBytes * k, physical + kRawSector * k + kSectorBytes, kParityBytes);
    }
    std::memcpy(spare + kSpareRest, physical + kRawSector * kSectors, m_spare_sz_bytes - kSpareRest);
}

// ------------------------------------------------------------ detection

BadBlockMgr::BBMARK_STYLE_E BBMgr_MBBS_MPF_BCH4::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark()
{
    m_BBTExist = 0xF0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_flashapi_p->SocketStateGet(static_cast<int>(SocketNumChange(static_cast<unsigned long>(s) + 1))) != 1)
            m_BBTExist = static_cast<unsigned char>(m_BBTExist | (1u << s));
        if (m_pLogicPage[s]) std::memset(m_pLogicPage[s], 0xFF, m_phys_page_sz_bytes);
        if (m_pPhysicalPage[s]) std::memset(m_pPhysicalPage[s], 0xFF, m_phys_page_sz_bytes);
    }
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableGetNumPages() { return static_cast<int>(m_dwBBTReservedBlocks); }

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_dwBBTReservedBlocks) return 0;
    block = static_cast<int>(m_dwBBTLocation) - index;
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int, unsigned short** data)
{
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((m_BBTExist & (1u << s)) || !data[s] || !m_pLogicPage[s]) continue;
        unsigned char* logical = m_pLogicPage[s];
        BBTable_Flexmemcpy(m_pPhysicalPage[s], reinterpret_cast<unsigned char*>(data[s]), m_full_page_size,
                           static_cast<unsigned char>(m_dev_word_bits));
        ConvertPhysicalPageToLogicPage(logical, m_pPhysicalPage[s]);
        BBMgr_SwapEndian(logical, m_phys_page_sz_bytes, logical, static_cast<unsigned char>(m_dev_word_bits));
        const std::span<const std::uint8_t> magic(logical + kMainBytes + kMagicAt, codes::kBbtPatternBytes);
        if (codes::BbtMatchPattern(magic, codes::BbtCopy::Main) || codes::BbtMatchPattern(magic, codes::BbtCopy::Mirror)) {
            m_BBTExist = static_cast<unsigned char>(m_BBTExist | (1u << s));
            continue;
        }
        // A page without a table leaves nothing for the new one to build on.
        std::memset(logical, 0xFF, m_phys_page_sz_bytes);
    }
    return (m_BBTExist & 0xF) != 0xF ? 1 : 0;
}

bool BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!table || (m_BBTExist & 0xF) != 0xF) return false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_flashapi_p->SocketStateGet(static_cast<int>(SocketNumChange(static_cast<unsigned long>(s) + 1))) != 1)
            continue;
        const std::span<const std::uint8_t> cells(m_pLogicPage[s], kMainBytes);
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
            if (codes::CellTableCell(cells, b) == 0) table[b] = static_cast<unsigned char>(table[b] | (1u << s));
    }
    return true;
}

// ------------------------------------------------------------ maps and table

bool BBMgr_MBBS_MPF_BCH4::FailTableLane(int lane)
{
    char text[80];
    std::snprintf(text, sizeof text, "Not enough blocks to store BBTable on SKT %d \n",
                  static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
    return ReportLane(lane, text);
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks_BBT(int lane, bool& noneLeft)
{
    std::uint32_t* map = m_dwBlockMap[lane];
    int found = 0;
    for (std::uint32_t i = 0; i < m_dwBBTReservedBlocks && found < 2; ++i) {
        const std::uint32_t c = m_dwBBTLocation - i;
        if (LaneBad(lane, c)) continue;
        map[m_dev_blocks - 1 - found] = c;
        ++found;
    }
    // Data on a table block would be overwritten by the table.
    bool clash = found == 0;
    for (std::uint32_t n = 0; !clash && n < kPartitions; ++n) {
        if (!m_table.Used(n)) continue;
        const std::uint64_t end = static_cast<std::uint64_t>(m_table.Start(n)) + m_table.Length(n);
        for (std::uint64_t k = m_table.Start(n); !clash && k < end; ++k) {
            const std::uint32_t p = map[k];
            clash = k >= m_dev_blocks - 2 ||
                    (p != kNoBlock && (p == map[m_dev_blocks - 1] || (found == 2 && p == map[m_dev_blocks - 2])));
        }
    }
    if (!clash) return true;
    if (FailTableLane(lane)) noneLeft = true;
    return false;
}

bool BBMgr_MBBS_MPF_BCH4::MapBlocks()
{
    bool noneLeft = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        ResetLane(s);
        MapInUnits(s, 0, m_dwBBSPartition[0], m_dwUbootBlocksGroup, noneLeft);
    }
    if (MapSkipped(m_dwBBSPartition[0] + 1)) noneLeft = true;
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (active & (1u << s)) MapBlocks_BBT(s, noneLeft);
    return noneLeft;
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT()
{
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        unsigned char* logical = m_pLogicPage[s];
        if (!logical) continue;
        unsigned char& version = logical[kMainBytes + kVersionAt];
        version = static_cast<unsigned char>(version + 1);
        if (!(m_BBTExist & (1u << s))) {
            const std::span<std::uint8_t> cells(logical, kMainBytes);
            for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
                if (m_pbBadBlock[s][b]) codes::CellTableMarkBad(cells, b);
        }
        if (m_bResetBBTVersion) version = static_cast<unsigned char>(m_dwBBTInitVersion);
    }
}

bool BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    CreateBBT();
    return noneLeft;
}

int BBMgr_MBBS_MPF_BCH4::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& window)
{
    // The table blocks lie past the image: their pages need no image bytes.
    if (block + 2 < m_dev_blocks) return MappedPageData(block, page, mode, data, window);
    mode = DATA_MODE_PER_SOCKET;
    const std::uint32_t j = static_cast<std::uint32_t>(m_dev_blocks - 1 - block);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        data[s] = nullptr;
        if (page != 0 || m_dwBlockMap[s][block] == kNoBlock) continue;
        unsigned char* logical = m_pLogicPage[s];
        codes::BbtWritePattern(std::span<std::uint8_t>(logical + kMainBytes + kMagicAt, codes::kBbtPatternBytes + 1),
                               kCopy[j], logical[kMainBytes + kVersionAt]);
        for (std::uint32_t k = 0; k < kSectors; ++k)
            BCH_4bits_m13(logical + kSectorBytes * k, logical + kMainBytes + kParityBytes * k,
                          static_cast<int>(kSectorBytes), static_cast<int>(kParityBytes));
        ConvertLogicPageToPhysicalPage(m_pPhysicalPage[s], logical);
        BBMgr_SwapEndian(m_pPhysicalPage[s], m_phys_page_sz_bytes, m_pPhysicalPage[s],
                         static_cast<unsigned char>(m_dev_word_bits));
        data[s] = m_pPhysicalPage[s];
    }
    return 0;
}
