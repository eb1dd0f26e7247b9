#include "BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "Hamming.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_SamMS";

BB_SCHEME_REGISTER(BBMgr_SamMS, 11, 0x10, "Samsung Windows CE style")

namespace {
constexpr std::size_t kPositionBytes = 2;
constexpr std::size_t kSpareCodeAt = 8;
constexpr std::size_t kCodedBytes = 512;
}  // namespace

BBMgr_SamMS::BBMgr_SamMS(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                         unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                         FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                         unsigned long die_img_start_addr, unsigned long die_end_addr,
                         unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                         unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_spare_template_sz(m_spare_size * m_dev_word_size)
{
}

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* p)
{
    return new (ALIGNED_BUF_POOL)
        BBMgr_SamMS(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
                    p->flashapi_p, static_cast<unsigned char>(p->dev_word_bits), p->die_start_addr,
                    p->die_img_start_addr, p->die_end_addr, p->die_img_end_addr, p->dev_max_img_size, kMarkOffset);
}

BBMgr_SamMS::~BBMgr_SamMS()
{
    for (auto& t : m_bbfi) SchemeHostFree(m_flashapi_p, t);
    SchemeHostFree(m_flashapi_p, m_first_page);
    SchemeHostFree(m_flashapi_p, m_next_page);
    SchemeHostFree(m_flashapi_p, m_spare_template);
    dbgprintf("BBMgr_SamMS: dtor\n");
}

void BBMgr_SamMS::Fail(int code, int line, const char* text) const
{
    m_flashapi_p->ExceptionThrow(code, line, kSrc, text);
    Raise(code, line, text);
}

std::uint64_t BBMgr_SamMS::Position(std::uint64_t block) const
{
    return block + 1 + ((block + 1) / m_page_size) * m_spare_size;
}

unsigned char* BBMgr_SamMS::GetPointerToBlockInBBFI(unsigned char* table, unsigned long block) const
{
    return table + kPositionBytes * Position(block);
}

void BBMgr_SamMS::Initialize()
{
    if (!m_first_page) m_first_page = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    if (!m_next_page) m_next_page = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    if (!m_spare_template)
        m_spare_template = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_spare_template_sz, 0xFF, kSrc, __LINE__);
    // A short image leaves 0xFF, never an earlier job's bytes.
    std::memset(m_first_page, 0xFF, m_page_sz_bytes);
    m_flashapi_p->ImageDataGet(0, &m_first_page, m_page_sz_bytes);
    std::memcpy(m_spare_template, m_first_page + m_mainarea_sz_bytes, m_spare_template_sz);
    m_table_size = (m_pages_per_blk - 1) * m_page_sz_bytes;
    // Every entry, the last block's included, must lie in the table pages.
    if (m_dev_blocks == 0 || m_page_size == 0 || kPositionBytes * (Position(m_dev_blocks - 1) + 1) > m_table_size)
        Fail(553, __LINE__, "BBFI table does not fit the table block");
    if (m_blk_bad_max + 1 >= m_dev_blocks) Fail(553, __LINE__, "Replacement pool exceeds device size");
    for (auto& t : m_bbfi)
        if (!t) t = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_table_size, 0xFF, kSrc, __LINE__);
    BadBlockMgr::Initialize();
}

std::uint32_t BBMgr_SamMS::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

bool BBMgr_SamMS::Bad(int lane, std::int64_t block) const
{
    const std::uint32_t n = ListedInList(lane);
    for (std::uint32_t k = 0; k < n; ++k)
        if (m_bad_blk_list[lane][k].bad_blk == block) return true;
    return false;
}

void BBMgr_SamMS::WriteTablePageSpare(unsigned char* table, std::uint64_t q)
{
    const std::uint64_t pageAt = kPositionBytes * q * (m_page_size + m_spare_size);
    const std::uint64_t spareAt = pageAt + kPositionBytes * m_page_size;
    // On an 8-bit bus the positions run past the device pages; a spare or
    // a coded range the table cannot hold is not written.
    if (spareAt + m_spare_template_sz > m_table_size || pageAt + kCodedBytes > m_table_size) return;
    unsigned char* spare = table + spareAt;
    std::memcpy(spare, m_spare_template, m_spare_template_sz);
    make_ecc_512(table + pageAt);
    std::memcpy(spare + kSpareCodeAt, ecc_gen, sizeof ecc_gen);
}

bool BBMgr_SamMS::BuildLane(int lane)
{
    unsigned char* table = m_bbfi[lane];
    std::memset(table, 0xFF, m_table_size);
    m_bad_count[lane] = 0;
    std::uint32_t& count = m_bad_count[lane];
    const std::int64_t floor = static_cast<std::int64_t>(m_dev_blocks) - m_blk_bad_max - 2;
    std::int64_t t = static_cast<std::int64_t>(m_dev_blocks) - 1;
    while (t > floor && Bad(lane, t)) {
        ++count;
        --t;
    }
    m_table_blk[lane] = static_cast<std::uint32_t>(t);
    if (count >= m_blk_bad_max) return false;
    // The walk counts every bad block again, the pool's included.
    std::int64_t r = t - 1;
    for (std::uint32_t l = 0; l < m_dev_blocks; ++l) {
        if (Bad(lane, l)) {
            ++count;
            while (r >= 0 && Bad(lane, r) && count <= m_blk_bad_max) {
                ++count;
                --r;
            }
            // A pool run below block 0 has no replacement to offer.
            if (r < 0) return false;
            PutLe16(GetPointerToBlockInBBFI(table, l), static_cast<std::uint32_t>(r));
            --r;
        }
        if ((l + 1) % m_page_size == m_page_size - 1) WriteTablePageSpare(table, (l + 1) / m_page_size);
    }
    m_pool_top[lane] = m_table_blk[lane] - 1;
    if (count >= m_blk_bad_max) return false;
    PutLe16(table, count);
    // The first table page's code covers the count written last.
    if (m_page_size - 1 <= m_dev_blocks) WriteTablePageSpare(table, 0);
    return true;
}

bool BBMgr_SamMS::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        m_table_blk[lane] = m_bad_count[lane] = m_pool_top[lane] = 0;
        if (BuildLane(lane)) continue;
        char text[96];
        std::snprintf(text, sizeof text, "Number of bad blocks exceeds maximum on dut%lu",
                      static_cast<unsigned long>(SocketNumChange(lane + 1)));
        if (ReportLane(lane, text)) noneLeft = true;
    }
    return noneLeft;
}

void BBMgr_SamMS::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (logical == TableLogicalBlock()) {
            physical[lane] = m_table_blk[lane];
            continue;
        }
        if (logical >= m_dev_blocks) Fail(40, __LINE__, nullptr);
        const std::uint32_t e = GetLe16(GetPointerToBlockInBBFI(m_bbfi[lane], logical));
        physical[lane] = e == 0xFFFF ? logical : e;
    }
}

int BBMgr_SamMS::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(40, __LINE__, nullptr);
    if (block == TableLogicalBlock()) {
        if (m_table_size < m_page_sz_bytes) Fail(553, __LINE__, "Bad pBFFI");
        mode = DATA_MODE_PER_SOCKET;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            data[lane] = page == 0 ? m_first_page : m_bbfi[lane] + (page - 1) * m_page_sz_bytes;
        return 0;
    }
    if (page + 1 < m_pages_per_blk) return BadBlockMgr::PageDataGet(block, page + 1, mode, data, window);
    if (block + 1 != static_cast<unsigned long>(window.first_block) + window.num_blocks)
        return BadBlockMgr::PageDataGet(block + 1, 0, mode, data, window);
    // The next block's first page lies past the window: from the host, 0xFF
    // where the image ends.
    std::memset(m_next_page, 0xFF, m_page_sz_bytes);
    m_flashapi_p->ImageDataGet(static_cast<std::uint64_t>(block + 1) * m_pages_per_blk * m_page_sz_bytes, &m_next_page,
                               m_page_sz_bytes);
    mode = DATA_MODE_SHARED;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) data[lane] = m_next_page;
    return 0;
}
