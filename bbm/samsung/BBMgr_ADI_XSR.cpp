#include "BBMgr_ADI_XSR.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "PcbCodes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_ADI_XSR";

BB_SCHEME_REGISTER(BBMgr_ADI_XSR, 75, 0xAC, "XSR with ADI solution")

BBMgr_ADI_XSR::BBMgr_ADI_XSR(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                             unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                             FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                             unsigned long die_img_start_addr, unsigned long die_end_addr,
                             unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                             unsigned long bb_mark_offset)
    : Gbbm22Base(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size,
                 bb_mark_offset, kSrc, kBootAreaBlocks, kPartiVersion)
{
}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

void BBMgr_ADI_XSR::GetECC(const unsigned char* data, unsigned char* ecc) const
{
    codes::WordHamming24(data, m_dev_word_size, ecc);
}

void BBMgr_ADI_XSR::Initialize()
{
    m_parts.ReadGuarded(*this, m_flashapi_p, m_src);
    m_partition_num = m_parts.read;
    ReadListSettings();
    AllocatePages(kKinds);
    unsigned long value = 0;
    SFValueGetPrivate(m_spec_func_RBA_start, &value, __LINE__, m_src);
    m_usRBAStartNo = static_cast<std::uint32_t>(value);
    SFValueGetPrivate(m_spec_func_RBA_size, &value, __LINE__, m_src);
    m_usRBABlkAmount = static_cast<std::uint32_t>(value);
    SFValueGetPrivate("BootCode SizeBlock", &value, __LINE__, m_src);
    m_dwBootLoaderBlks = static_cast<std::uint32_t>(value);
    Log("m_usRBAStartNo=%lu, m_usRBABlkAmount=%lu m_dwBootLoaderBlks = %lu", static_cast<unsigned long>(m_usRBAStartNo),
        static_cast<unsigned long>(m_usRBABlkAmount), static_cast<unsigned long>(m_dwBootLoaderBlks));
    LogUnlockedStart();

    const std::uint64_t rbaEnd = static_cast<std::uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
    if (m_img_blocks > m_dev_blocks) Fail(553, __LINE__, "Image blks exceed device blks");
    if (rbaEnd > m_dev_blocks) Fail(553, __LINE__, "RBA area exceeds device size.");
    if (m_UnlockedAreaStartBlk < kBootAreaBlocks) Fail(553, __LINE__, "Start of second partition is below UBA start");
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        Fail(553, __LINE__, "Start of second partition overlaps with RBA area");
    if (m_dwBootLoaderBlks >= kBootAreaBlocks) Fail(553, __LINE__, "bootloader block size overlaps with XSR area");
    // The control blocks follow the user blocks as logical blocks RBA start
    // to RBA start + 5: any other image size puts them on data blocks or
    // image data into the slots.
    if (m_img_blocks != rbaEnd) Fail(553, __LINE__, "Image blks differ from RBA start plus RBA blks");
    m_data_blocks = m_img_blocks - m_usRBABlkAmount;

    for (std::uint32_t b = m_dwBootLoaderBlks; b < kBootAreaBlocks; ++b) m_flashapi_p->BlockSelectSet(1, b, 0);
    for (std::uint32_t b = m_usRBAStartNo; b < m_usRBAStartNo + Slots(); ++b) m_flashapi_p->BlockSelectSet(1, b, 1);
    for (std::uint32_t b = m_usRBAStartNo + Slots(); b < m_dev_blocks; ++b) m_flashapi_p->BlockSelectSet(1, b, 0);
    m_flashapi_p->BlockSelectCommit();
}

bool BBMgr_ADI_XSR::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t listed = m_bad_blk_listed[lane];
        const int skt = static_cast<int>(SocketNumChange(lane + 1));
        char text[128];
        text[0] = '\0';
        std::uint32_t inBoot = 0;
        for (std::uint32_t k = 0; k < ListedInList(lane); ++k)
            if (m_bad_blk_list[lane][k].bad_blk < kBootAreaBlocks) ++inBoot;
        if (listed > m_blk_bad_max)
            std::snprintf(text, sizeof text, "Found too many bad blocks: %lu, on DUT%d, max allowed is %lu \n",
                          static_cast<unsigned long>(listed), skt, static_cast<unsigned long>(m_blk_bad_max));
        else if (inBoot > kBootAreaBlocks - m_dwBootLoaderBlks)
            std::snprintf(text, sizeof text,
                          "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on "
                          "DUT%d \n",
                          2, skt);
        if (text[0] != '\0' && ReportLane(lane, text)) noneLeft = true;
    }
    if (noneLeft) return true;
    return PCBBufferGenerate();
}

bool BBMgr_ADI_XSR::PCBBufferGenerate()
{
    m_parts.BuildTableConverted(*this, m_src, m_partition_num, m_pages_per_blk * m_page_size * m_dev_word_size);
    if (CalculateReplacementBlks()) return true;
    return BuildOnePartLanes({kFirstUlock, kParti, kLock, kUnlockedMap, kLockedMap, kEmptyMap}, kSecondLpcb);
}

void BBMgr_ADI_XSR::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= NumBlocksProgGet()) Fail(40, __LINE__, nullptr);
    if (logical < kBootAreaBlocks) {
        // The skip rule inside the boot area, counted from block 1: block 0
        // is never skipped.
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            physical[lane] = logical == 0 ? 0
                                          : static_cast<unsigned long>(SkipRuleTranslate(
                                                m_bad_blk_list[lane], ListedInList(lane), logical, 1));
        return;
    }
    if (m_usRBAStartNo <= logical && logical <= m_dev_blocks) return TranslateSlot(logical - m_usRBAStartNo, physical);
    if (logical >= m_dev_blocks) Fail(553, __LINE__, "effective block number exceeds device size");
    Replaced(logical, physical);
}

int BBMgr_ADI_XSR::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(40, __LINE__, nullptr);
    if (block < m_data_blocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned long r = block - m_data_blocks;
    if (r >= Slots()) Fail(40, __LINE__, nullptr);
    RequireSpareGeometry();
    if (m_page_size == 512) return ServeSmallPage(r, page, mode, data);
    mode = DATA_MODE_PER_SOCKET;
    AllLanes(data, Blank());
    if (page >= 2 || (r != kFirstUpcb && r != kFirstLpcb)) return 0;
    // Sectors A, A, B, B (0xFF for none), each with the first 16 spare
    // bytes of its buffer.
    const bool upcb = r == kFirstUpcb;
    const unsigned a = page == 0 ? (upcb ? kFirstUlock : kLock) : (upcb ? kUnlockedMap : kLockedMap);
    const unsigned b = page == 0 ? (upcb ? kKinds : kParti) : kEmptyMap;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* dst = Compose(lane);
        Refill(dst);
        for (unsigned j = 0; j < pcb::kSectors; ++j) {
            const unsigned kind = j < 2 ? a : b;
            const unsigned char* src = kind == kKinds ? Blank() : Image(kind, lane);
            pcb::CopySector(dst, j, src);
            pcb::CopyChunk(dst, m_mainarea_sz_bytes, j, src);
        }
        data[lane] = dst;
    }
    return 0;
}
