#include "BBMgr_MPF_Uboot.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "CellTable.h"
#include "LM_Phapi.h"
#include "RsCodes.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MPF_Uboot, 66, 0xB8, "Multiple Partition Uboot")

namespace {

const char* const kSrc = "bbm\\BBMgr_MPF_Uboot";

// The 8 bytes written at the first spare byte before the parity of sector
// 0 overwrites the last one: pattern, version, two 0xFF, a zero.
constexpr std::size_t kTagBytes = 8;
constexpr std::uint8_t kTagTail[3] = {0xFF, 0xFF, 0x00};

// A page-check word compared in its low byte only: an 8-bit lane drives
// nothing on the upper lines, and a 16-bit lane's mark is its low byte.
constexpr unsigned short kCompareLowByte = 0xFF00;
constexpr unsigned short kIgnoreWord = 0x00FF;
constexpr unsigned short kErasedByte = 0x00FF;

}  // namespace

void BBMgr_MPF_Uboot::Allocate()
{
    const std::size_t p = m_phys_page_sz_bytes;
    m_pBlankPage.assign(p, 0xFF);
    for (auto& page : m_pTablePage) page.assign(p, 0xFF);
    m_pwMarkData.assign(p, kErasedByte);
    m_pwMarkMask.assign(p, kIgnoreWord);
    for (std::uint32_t at : kMarkBytes)
        if (at < p) m_pwMarkMask[at] = kCompareLowByte;
    m_pBadBlockInfo.assign(m_dev_blocks, 0);
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() { dbgprintf("BBMgr_MPF_Uboot: dtor\n"); }

void BBMgr_MPF_Uboot::Initialize()
{
    // The page check reads word 2048, the sector layout the first 2112
    // bytes and a 16-byte spare slice per sector: smaller pages have no
    // such layout.
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    if (m_full_page_size < kMinPageWords || m_phys_page_sz_bytes < kRawBytes ||
        m_mainarea_sz_bytes < kRawSectors * kSectorBytes ||
        m_spare_sz_bytes < static_cast<std::uint64_t>(sectors) * kSpareSlice)
        m_flashapi_p->ExceptionThrow(552, __LINE__, kSrc, "Under development.");
    if (m_dev_blocks / 4 > m_mainarea_sz_bytes)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc,
                                     "Bad block manager does not support creating tables larger than 1 page.");
    BBMgr_GenericMPF::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t b = m_dev_blocks - kTableBlocks; b < m_dev_blocks; ++b) {
        api->BlockSelectSet(1, b, 1);
        api->BlockSelectCommit();
    }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks - kTableBlocks) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = logical;
        return;
    }
    BBMgr_GenericMPF::BlockNumTranslate(logical, physical);
}

int BBMgr_MPF_Uboot::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& window)
{
    if (block < m_dev_blocks - kTableBlocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0) {
        GetBlankPage(mode, data);
        return 0;
    }
    GetBBTable(static_cast<int>(m_dev_blocks - block), mode, data);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) InsertECCInPage(data[s]);
    return 0;
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, unsigned char** pages)
{
    mode = DATA_MODE_SHARED;
    pages[0] = m_pBlankPage.data();
}

void BBMgr_MPF_Uboot::GetBBTable(int type, DATA_MODE_E& mode, unsigned char** pages)
{
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        GenerateBBTable(type, m_pTablePage[s].data(), m_bad_blk_list[s], static_cast<int>(ListedInList(s)));
        pages[s] = m_pTablePage[s].data();
    }
}

void BBMgr_MPF_Uboot::GenerateBBTable(int type, unsigned char* page, BB_LIST_ENTRY* list, int count)
{
    std::memset(page, 0xFF, m_phys_page_sz_bytes);
    unsigned char* tag = page + m_mainarea_sz_bytes;
    const std::span<std::uint8_t> tagSpan(tag, kTagBytes);
    if (type == 1 || type == 2) {
        codes::BbtWritePattern(tagSpan, type == 1 ? codes::BbtCopy::Main : codes::BbtCopy::Mirror);
        std::copy(std::begin(kTagTail), std::end(kTagTail), tag + codes::kBbtPatternBytes + 1);
    }
    const std::span<std::uint8_t> cells(page, codes::CellTableBytes(m_dev_blocks));
    for (int k = 0; list && k < count; ++k) codes::CellTableMarkBad(cells, list[k].bad_blk);
}

void BBMgr_MPF_Uboot::InsertECCInPage(unsigned char* page)
{
    std::array<unsigned char, kCodeBytes + kParityBytes> sector{};
    std::array<unsigned char, kSpareSlice> parity{};
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        PopulateSubPageBuffer(static_cast<int>(i), page, sector.data());
        calc_ecc(sector.data(), parity.data());
        CopyECCToPageBuffer(static_cast<int>(i), page, parity.data());
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(int i, unsigned char* page, unsigned char* sector)
{
    const std::size_t n = static_cast<std::size_t>(i);
    std::memcpy(sector, page + kSectorBytes * n, kSectorBytes);
    std::memcpy(sector + kSectorBytes, page + m_mainarea_sz_bytes + kSpareSlice * n, kSpareInCode);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(int i, unsigned char* page, unsigned char* parity)
{
    unsigned char* slice = page + m_mainarea_sz_bytes + kSpareSlice * static_cast<std::size_t>(i);
    std::memcpy(slice + kSpareInCode, parity + kSpareInCode, kParityBytes);
}

// In place from the top down: raw sector s = 512 main bytes of sector s,
// then its 16 spare bytes, saved first because the main bytes move over
// them. Only the first 2112 bytes take part.
void BBMgr_MPF_Uboot::RearrangePageBuffer(unsigned char* page)
{
    constexpr std::uint32_t kSpareAt = kRawSectors * kSectorBytes;  // 2048
    unsigned char spare[kRawSectors * kSpareSlice];
    std::memcpy(spare, page + kSpareAt, sizeof spare);
    for (std::uint32_t s = kRawSectors; s-- > 0;) {
        std::memcpy(page + kRawSector * s + kSectorBytes, spare + kSpareSlice * s, kSpareSlice);
        std::memmove(page + kRawSector * s, page + kSectorBytes * s, kSectorBytes);
    }
}

// ------------------------------------------------------------ detection

BadBlockMgr::BBMARK_STYLE_E BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark()
{
    std::fill(m_pBadBlockInfo.begin(), m_pBadBlockInfo.end(), 0);
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

// The engine's buffers hold one entry per page word.
int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int, int& page, unsigned short* expected, unsigned short* mask)
{
    page = index;
    const std::size_t n = std::min<std::size_t>(m_full_page_size, m_pwMarkData.size());
    std::copy_n(m_pwMarkData.begin(), n, expected);
    std::copy_n(m_pwMarkMask.begin(), n, mask);
    return 1;
}

std::uint16_t BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, unsigned short* result)
{
    if (m_full_page_size < kMinPageWords || block < 0 || static_cast<std::uint32_t>(block) >= m_dev_blocks) return 0;
    const unsigned v = result[kMarkBytes[0]] & result[kMarkBytes[1]] & result[kMarkBytes[2]];
    if (v != 0) m_pBadBlockInfo[static_cast<std::size_t>(block)] = static_cast<unsigned char>(v & 0xFF);
    return 0;
}

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!table) return false;
    std::copy(m_pBadBlockInfo.begin(), m_pBadBlockInfo.end(), table);
    return true;
}

// ------------------------------------------------------------ after detection

bool BBMgr_MPF_Uboot::BadBlocksReadNotify()
{
    if (BBMgr_GenericMPF::BadBlocksReadNotify()) return true;
    return CheckTableArea();
}

bool BBMgr_MPF_Uboot::CheckTableArea()
{
    const std::uint32_t tableFirst = m_dev_blocks - kTableBlocks;
    const std::uint32_t areaFirst = m_dev_blocks >= kTableAreaBlocks ? m_dev_blocks - kTableAreaBlocks : 0;
    bool noneLeft = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (!(theLM_Phapi.ActiveDUTMaskGet() & (1u << i))) continue;
        // Data reaching a table block would be overwritten by the table
        // (the blocks from N-2 are the table's on every socket).
        const std::uint32_t* map = m_core.Map(i);
        int clash = -1;
        for (std::uint32_t n = 0; map && clash < 0 && n < m_core.Count(); ++n) {
            if (!m_core.Used(n) || m_core.Length(n) == 0) continue;
            const std::uint32_t last = m_core.Start(n) + m_core.Length(n) - 1;
            if (last >= tableFirst || map[last] >= tableFirst) clash = static_cast<int>(n);
        }
        if (clash >= 0) {
            char text[96];
            m_core.FormatShortage(text, sizeof text, i, static_cast<std::uint32_t>(clash));
            if (ReportLane(i, text)) noneLeft = true;
            continue;
        }
        const BB_LIST_ENTRY* list = m_bad_blk_list[i];
        const std::uint32_t listed = list ? ListedInList(i) : 0;
        for (std::uint32_t k = 0; k < listed; ++k) {
            if (list[k].bad_blk < areaFirst) continue;
            char text[96];
            std::snprintf(text, sizeof text, "Device failed due to bad block in table area: skt:%d blkNum:%d", i,
                          static_cast<int>(list[k].bad_blk));
            m_flashapi_p->EvtLogPost(text);
            if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_BBMARK_STYLE, static_cast<unsigned char>(1u << i), 0,
                                            0) == 0)
                noneLeft = true;
            break;
        }
    }
    return noneLeft;
}
