#include "BBMgr_Skip_OstravelOne.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "BBSchemeRegistry.h"
#include "Crc.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_OstravelOne";

BB_SCHEME_REGISTER(BBMgr_Skip_OstravelOne, 8, 0x27, "Skip OstravelOne")

namespace {
constexpr std::uint32_t kStartMagic = 0xCEFAADBAu;   // stored big-endian: CE FA AD BA
constexpr std::uint32_t kEndMagic = 0xAFDEFECAu;     // stored big-endian: AF DE FE CA
constexpr std::uint32_t kEarlyBlocks = 4;             // blocks 0-3
constexpr std::uint32_t kEarlyBadAllowed = 2;
constexpr std::uint32_t kListHeadBytes = 8;           // magic and count
constexpr std::uint32_t kMarkOffsetLarge = 5;         // mark offset of parts without 2048-byte pages
constexpr std::uint32_t kSmallMainBytes = 2048;
}  // namespace

BBMgr_Skip_OstravelOne::~BBMgr_Skip_OstravelOne()
{
    dbgprintf("BBMgr_Skip_OstravelOne: dtor\n");
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        SchemeHostFree(m_flashapi_p, m_page_buf[i]);
        SchemeHostFree(m_flashapi_p, m_list[i]);
        SchemeHostFree(m_flashapi_p, m_hi_bytes[i]);
        SchemeHostFree(m_flashapi_p, m_lo_bytes[i]);
    }
}

std::uint32_t BBMgr_Skip_OstravelOne::ListCapacity() const
{
    const std::uint32_t inList = m_dev_blocks / 2;
    // Head, entries and the end magic inside the main area.
    const std::uint32_t inPage =
        m_mainarea_sz_bytes >= kListHeadBytes + 4 ? (m_mainarea_sz_bytes - kListHeadBytes - 4) / 4 : 0;
    return std::min(inList, inPage);
}

void BBMgr_Skip_OstravelOne::Initialize()
{
    m_start_magic = kStartMagic;
    m_end_magic = kEndMagic;
    const std::size_t listWords = m_dev_blocks / 2;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_list_count[i] = 0;
        if (!m_page_buf[i])
            m_page_buf[i] = static_cast<std::uint8_t*>(SchemeHostAlloc(m_flashapi_p, m_page_sz_bytes, kSrc, __LINE__));
        if (!m_list[i])
            m_list[i] = static_cast<std::uint32_t*>(SchemeHostAlloc(m_flashapi_p, listWords * 4 + 4, kSrc, __LINE__));
        if (!m_hi_bytes[i])
            m_hi_bytes[i] = static_cast<std::uint8_t*>(SchemeHostAlloc(m_flashapi_p, m_dev_blocks + 1, kSrc, __LINE__));
        if (!m_lo_bytes[i])
            m_lo_bytes[i] = static_cast<std::uint8_t*>(SchemeHostAlloc(m_flashapi_p, m_dev_blocks + 1, kSrc, __LINE__));
        std::memset(m_page_buf[i], 0xFF, m_page_sz_bytes);
        std::memset(m_list[i], 0xFF, listWords * 4);
    }
    m_bad_blk_mark_offset = m_mainarea_sz_bytes == kSmallMainBytes ? 0 : kMarkOffsetLarge;
    SkipSchemeBase::Initialize();
}

bool BBMgr_Skip_OstravelOne::MapBlocks()
{
    bool noneLeft = false;
    const std::uint32_t capacity = ListCapacity();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t listed = ListedInList(s);
        std::uint32_t early = 0;
        std::uint32_t n = 0;
        bool overflow = false;
        for (std::uint32_t k = 0; k < listed; ++k) {
            const std::uint32_t block = m_bad_blk_list[s][k].bad_blk;
            if (block < kEarlyBlocks && ++early > kEarlyBadAllowed) {
                char text[64];
                std::snprintf(text, sizeof text, "Too many early bad blocks on Skt%d", s);
                if (ReportLane(s, text)) noneLeft = true;
            }
            if (n >= capacity) {
                overflow = true;
                continue;
            }
            m_lo_bytes[s][n] = static_cast<std::uint8_t>(block);
            m_hi_bytes[s][n] = static_cast<std::uint8_t>(block >> 8);
            m_list[s][n] = block & 0xFFFFu;
            ++n;
        }
        // The page lists the blocks ascending, whatever order they came in.
        std::sort(m_list[s], m_list[s] + n);
        m_list_count[s] = n;
        if (overflow) {
            char text[80];
            std::snprintf(text, sizeof text, "Too many bad blocks for the bad block list on Skt%d",
                          static_cast<int>(SocketNumChange(static_cast<unsigned long>(s) + 1)));
            if (ReportLane(s, text)) noneLeft = true;
        }
    }
    return noneLeft;
}

bool BBMgr_Skip_OstravelOne::BadBlocksReadNotify()
{
    const bool base = BadBlockMgr::BadBlocksReadNotify();
    const bool mapped = MapBlocks();
    return base || mapped;
}

std::uint32_t BBMgr_Skip_OstravelOne::calc_crc(unsigned char* data, int length)
{
    if (length < 4) return 0;
    return codes::Crc32PresetFirstWord(std::span<const std::uint8_t>(data, static_cast<std::size_t>(length)))
        .value_or(0);
}

void BBMgr_Skip_OstravelOne::BuildListPage(int lane)
{
    std::uint8_t* page = m_page_buf[lane];
    std::memset(page, 0xFF, m_page_sz_bytes);
    const std::uint32_t n = m_list_count[lane];
    PutBe32(page, m_start_magic);
    PutLe32(page + 4, n);
    for (std::uint32_t k = 0; k < n; ++k) PutLe32(page + kListHeadBytes + 4 * k, m_list[lane][k]);
    PutBe32(page + kListHeadBytes + 4 * n, m_end_magic);
    const std::uint32_t crc = calc_crc(page, static_cast<int>(m_mainarea_sz_bytes));
    // The CRC keeps clear of the mark byte: spare 0-3 while the mark lies
    // at spare 5, spare 1-4 while it lies at spare 0.
    const std::uint32_t at = m_mainarea_sz_bytes + (m_bad_blk_mark_offset != 0 ? 0 : 1);
    if (at + 4 <= m_page_sz_bytes) PutLe32(page + at, crc);
}

int BBMgr_Skip_OstravelOne::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                        unsigned char** data, ImagePageInfo& window)
{
    if (block != kListBlock || page != kListPage || !m_page_buf[0])
        return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        BuildListPage(i);
        data[i] = m_page_buf[i];
    }
    return 0;
}
