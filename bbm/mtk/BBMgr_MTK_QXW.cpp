#include "BBMgr_MTK_QXW.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "ChunkParity.h"
#include "MtkWindowPage.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MTK_QXW, 77, 0x94, "QXW NAND Training")

static const char* const kSrc = "bbm\\BBMgr_MTK_QXW";

namespace {
const char* const kBbtSizeName = "Bad Block Table Size";
const char* const kMaskSizeName = "Bit Mask Table Size";

constexpr unsigned long kNextPage = 0;
constexpr std::size_t kNextAt = 12;
constexpr unsigned long kMaskPage = 3;
constexpr unsigned long kFirstTablePage = 4;
constexpr std::size_t kTableEntryBytes = 2;

// Spare code: 8 chunks of 256 bytes, odd then even parity of chunk c at
// 16(c/2) + 4(c%2) + 8.
constexpr std::size_t kCodeChunks = 8;
constexpr std::size_t kCodedBytes = kCodeChunks * codes::kChunkParityBytes;
constexpr std::size_t kCodeAt = 8;
constexpr std::size_t kCodeSpareBytes = 16 * (kCodeChunks / 2 - 1) + 4 + kCodeAt + 4;
static_assert(kCodeSpareBytes == 64, "the last chunk's values end at spare byte 63");
constexpr std::uint32_t kCodeAboveWords = 512;
}  // namespace

BBMgr_MTK_QXW::~BBMgr_MTK_QXW()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        SchemeHostFree(m_flashapi_p, m_bbt_buf[lane]);
        SchemeHostFree(m_flashapi_p, m_mask_buf[lane]);
        SchemeHostFree(m_flashapi_p, m_page_buf[lane]);
    }
    dbgprintf("BBMgr_MTK_QXW: dtor\n");
}

void BBMgr_MTK_QXW::ReadSettings()
{
    unsigned long v = 0;
    SFValueGetPrivate(kBbtSizeName, &v, __LINE__, kSrc);
    m_usBBTSize = static_cast<std::uint32_t>(v);
    dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
    SFValueGetPrivate(kMaskSizeName, &v, __LINE__, kSrc);
    m_usBitMaskSize = static_cast<std::uint32_t>(v);
    dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
}

std::uint32_t BBMgr_MTK_QXW::TablePages() const
{
    const std::uint32_t h = m_mainarea_sz_bytes / 2;
    return h ? (m_usBBTSize + h - 1) / h : 0;
}

// Checked before anything is allocated, so that a wrapping area never
// reaches the lists or the buffers.
void BBMgr_MTK_QXW::CheckAreas()
{
    const std::uint64_t count = static_cast<std::uint64_t>(m_usBBTSize) + 2;
    if (m_img_blocks > m_dev_blocks) Raise(553, __LINE__, "Image blks exceed device blks");
    // Summed wide: a size near 2^32 must not wrap into a small area.
    if (count > m_dev_blocks || count > m_img_blocks) Raise(553, __LINE__, "RBA area exceeds device size.");
    m_rba_count = static_cast<std::uint32_t>(count);
    m_rba_start = m_dev_blocks - m_rba_count;
    if (std::uint64_t{m_rba_start} + m_rba_count != m_dev_blocks)
        Raise(553, __LINE__, "RBA area is not at the end of the device");
    if (m_uba_start >= m_dev_blocks) Raise(553, __LINE__, "UBA area exceeds device size.");
    if (m_uba_start >= m_rba_start && m_uba_start < std::uint64_t{m_rba_start} + m_rba_count)
        Raise(553, __LINE__, "UBA start block is in RBA area.");
    char text[80];
    // One mask bit per user block, and the mask inside page 3's main area.
    const std::uint64_t users = m_img_blocks - m_rba_count;
    if (8 * static_cast<std::uint64_t>(m_usBitMaskSize) < users || m_usBitMaskSize > m_mainarea_sz_bytes) {
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kMaskSizeName);
        Raise(553, __LINE__, text);
    }
    // The table pages must lie inside the table blocks.
    if (kFirstTablePage + static_cast<std::uint64_t>(TablePages()) > m_pages_per_blk) {
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kBbtSizeName);
        Raise(553, __LINE__, text);
    }
    // The spare code reads 2048 bytes and writes up to spare byte 63.
    if (m_page_size > kCodeAboveWords && (m_mainarea_sz_bytes < kCodedBytes || m_spare_sz_bytes < kCodeSpareBytes))
        Raise(552, __LINE__, "Not defined spare area.");
}

void BBMgr_MTK_QXW::AllocateBuffers()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // A second Initialize may come with other sizes.
        SchemeHostFree(m_flashapi_p, m_bbt_buf[lane]);
        SchemeHostFree(m_flashapi_p, m_mask_buf[lane]);
        m_bbt_buf[lane] = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_usBBTSize ? m_usBBTSize : 1, 0xFF,
                                                               kSrc, __LINE__);
        m_mask_buf[lane] = SchemeHostAllocFilled<unsigned char>(
            m_flashapi_p, m_usBitMaskSize ? m_usBitMaskSize : 1, 0xFF, kSrc, __LINE__);
        if (!m_page_buf[lane])
            m_page_buf[lane] = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    }
}

void BBMgr_MTK_QXW::SelectBlocks()
{
    for (std::uint32_t b = m_rba_start; b + 2 < m_dev_blocks; ++b) m_flashapi_p->BlockSelectSet(1, b, 0);
    m_flashapi_p->BlockSelectSet(1, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockSelectSet(1, m_dev_blocks - 2, 1);
    m_flashapi_p->BlockSelectCommit();
}

void BBMgr_MTK_QXW::Initialize()
{
    ReadSettings();
    CheckAreas();
    // The lists get S + 1 entries: S bad blocks are what the area replaces.
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();
    AllocateBuffers();
    m_user_blocks = m_img_blocks - m_rba_count;
    SelectBlocks();
}

std::uint32_t BBMgr_MTK_QXW::NumBlocksProgGet() { return m_dev_blocks; }
std::uint32_t BBMgr_MTK_QXW::NumBlocksReadGet() { return m_dev_blocks; }

unsigned long BBMgr_MTK_QXW::NumWordsProgPerPageGet(unsigned long block, unsigned long)
{
    return m_page_size + (m_prog_spare_area || block >= m_user_blocks ? m_spare_size : 0);
}

unsigned long BBMgr_MTK_QXW::NumWordsReadPerPageGet(unsigned long, unsigned long)
{
    return m_page_size + (m_prog_spare_area == 1 ? m_spare_size : 0);
}

void BBMgr_MTK_QXW::NewImageDataNotify() {}

bool BBMgr_MTK_QXW::ListedBad(int lane, std::uint64_t block) const
{
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k)
        if (m_bad_blk_list[lane][k].bad_blk == block) return true;
    return false;
}

bool BBMgr_MTK_QXW::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return CalculateReplacementBlks();
}

bool BBMgr_MTK_QXW::AssignLane(int lane)
{
    std::memset(m_mask_buf[lane], 0xFF, m_usBitMaskSize);
    std::uint64_t t = m_dev_blocks;
    std::uint32_t found[2] = {0, 0};
    for (int n = 0; n < 2; ++n) {
        do --t;
        while (t > 0 && ListedBad(lane, t));
        found[n] = static_cast<std::uint32_t>(t);
    }
    m_T0[lane] = found[0];
    m_T1[lane] = found[1];

    std::uint64_t next = m_rba_start;
    std::uint32_t replaced = 0;
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k) {
        BB_LIST_ENTRY& e = m_bad_blk_list[lane][k];
        if (e.bad_blk >= m_rba_start) {
            e.repl_blk = e.bad_blk;
            continue;
        }
        while (next < m_dev_blocks && ListedBad(lane, next)) ++next;
        // Never a bit past the mask (blocks from U to the area have none).
        if (e.bad_blk / 8 < m_usBitMaskSize)
            m_mask_buf[lane][e.bad_blk / 8] &= static_cast<unsigned char>(~(1u << (e.bad_blk % 8)));
        e.repl_blk = static_cast<std::uint32_t>(next);
        ++next;
        ++replaced;
    }
    m_next_repl[lane] = static_cast<std::uint32_t>(next);
    // Replacements reaching the table blocks, or more than the S-byte table
    // holds (S / 2 entries), overflow.
    if (next - 1 >= m_T1[lane] || replaced > m_usBBTSize / kTableEntryBytes) return false;

    std::memset(m_bbt_buf[lane], 0xFF, m_usBBTSize);
    std::size_t at = 0;
    for (std::uint32_t k = 0; k < listed; ++k) {
        const std::uint32_t b = m_bad_blk_list[lane][k].bad_blk;
        if (b >= m_rba_start) continue;
        PutLe16(m_bbt_buf[lane] + at, b);
        at += kTableEntryBytes;
    }
    return true;
}

bool BBMgr_MTK_QXW::CalculateReplacementBlks()
{
    const unsigned active = ActiveLaneMask();
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (AssignLane(lane) || !(active & (1u << lane))) continue;
        char text[96];
        std::snprintf(text, sizeof text, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                      static_cast<int>(ListedInList(lane)), lane + 1);
        if (ReportLane(lane, text)) noneLeft = true;
    }
    return noneLeft;
}

void BBMgr_MTK_QXW::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t p = static_cast<std::uint32_t>(logical);
        if (logical == m_dev_blocks - 1u) {
            p = m_T0[lane];
        } else if (logical == m_dev_blocks - 2u) {
            p = m_T1[lane];
        } else if (logical < m_user_blocks) {
            const std::uint32_t listed = ListedInList(lane);
            for (std::uint32_t k = 0; k < listed; ++k)
                if (m_bad_blk_list[lane][k].bad_blk == logical) p = m_bad_blk_list[lane][k].repl_blk;
            if (p >= m_dev_blocks) Raise(553, __LINE__, "effective block number exceeds device size");
        }
        // Blocks from U up to the table blocks are not programmed; asked
        // anyway (a read walks every block) they answer themselves.
        physical[lane] = p;
    }
}

void BBMgr_MTK_QXW::BuildTablePage(int lane, unsigned char* page, unsigned long block, unsigned long pageIndex)
{
    if (pageIndex == kNextPage) {
        PutLe16(page + kNextAt, m_next_repl[lane]);
    } else if (pageIndex == kMaskPage) {
        dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(pageIndex));
        std::memcpy(page, m_mask_buf[lane], m_usBitMaskSize);
    } else {
        dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(pageIndex));
        const std::uint64_t h = m_mainarea_sz_bytes / 2;
        const std::uint64_t from = (pageIndex - kFirstTablePage) * h;
        const std::uint64_t n = m_usBBTSize - from < h ? m_usBBTSize - from : h;
        std::memcpy(page, m_bbt_buf[lane] + from, static_cast<std::size_t>(n));
    }
    if (m_page_size > kCodeAboveWords) UpdateECCLargeBlk(page, page + m_mainarea_sz_bytes);
}

int BBMgr_MTK_QXW::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    if (block >= m_dev_blocks || page >= m_pages_per_blk) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const bool tableBlock = block + 2 >= m_dev_blocks;
    const bool tablePage =
        page == kNextPage || page == kMaskPage || (page >= kFirstTablePage && page - kFirstTablePage < TablePages());
    if (!tableBlock || !tablePage) return rc;

    const unsigned char* image = data[0];
    MtkFetchImagePage(m_flashapi_p, data[0], block, page, m_pages_per_blk, m_page_sz_bytes);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* buf = m_page_buf[lane];
        std::memcpy(buf, image, m_page_sz_bytes);
        // The fields and the code are laid out on the byte image of the
        // page; a 16-bit bus takes its words the other way round.
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
        BuildTablePage(lane, buf, block, page);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
        data[lane] = buf;
    }
    mode = DATA_MODE_PER_SOCKET;
    return rc;
}

void BBMgr_MTK_QXW::UpdateECCLargeBlk(const unsigned char* page, unsigned char* spare)
{
    for (std::size_t c = 0; c < kCodeChunks; ++c) {
        const codes::ChunkParity11 p = codes::ChunkLineParity11(page + codes::kChunkParityBytes * c);
        unsigned char* at = spare + 16 * (c / 2) + 4 * (c % 2) + kCodeAt;
        PutLe16(at, p.odd);
        PutLe16(at + 2, p.even);
    }
}

unsigned BBMgr_MTK_QXW::calculate_ecc1(const unsigned char* chunk, unsigned mask)
{
    return (codes::ChunkLineParity11(chunk).odd & mask) ? 1u : 0u;
}

unsigned BBMgr_MTK_QXW::calculate_ecc2(const unsigned char* chunk, unsigned mask)
{
    return (codes::ChunkLineParity11(chunk).even & mask) ? 1u : 0u;
}
