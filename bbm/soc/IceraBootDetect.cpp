// Detection of the Icera layouts: the per-area bad-block limits, and the
// bitmaps of a programmed device read back in the table style.
#include <cstdio>
#include <cstring>

#include "IceraBootBase.h"
#include "PageBytes.h"
#include "ose.h"

bool IceraBootBase::AreaMessage(int lane, char* text, std::size_t size) const
{
    const std::uint32_t n = ListedInList(lane);
    const int skt = static_cast<int>(SocketNumChange(lane + 1));
    if (n > m_blk_bad_max) {
        std::snprintf(text, size, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(n),
                      skt, static_cast<int>(m_blk_bad_max));
        return true;
    }
    std::uint32_t h = 0, k = 0, inPartition[kPartitions] = {};
    for (std::uint32_t e = 0; e < n; ++e) {
        const std::uint64_t b = m_bad_blk_list[lane][e].bad_blk;
        if (b < m_dwNumHeaderCpy)
            ++h;
        else if (b < m_dwImageFSStartBlock)
            ++k;
        for (int i = 0; i < kPartitions; ++i) {
            const FsPartition& p = m_fs[i];
            if (p.used && b >= p.start && b < std::uint64_t{p.start} + p.blocks + p.allowance) ++inPartition[i];
        }
    }
    if (h > m_dwMaxBBallowedWithinHeaderArea) {
        std::snprintf(text, size,
                      "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                      static_cast<int>(h), skt, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
        return true;
    }
    if (k > m_dwSpareBootBlocks) {
        std::snprintf(text, size,
                      "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                      static_cast<int>(k), skt, static_cast<int>(m_dwSpareBootBlocks));
        return true;
    }
    for (int i = 0; i < kPartitions; ++i) {
        if (!m_fs[i].used || inPartition[i] <= m_fs[i].allowance) continue;
        std::snprintf(text, size,
                      "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                      static_cast<int>(inPartition[i]), i, skt, static_cast<int>(m_fs[i].allowance));
        return true;
    }
    return false;
}

bool IceraBootBase::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // Lanes the shared checks have already failed are not reported again.
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane))) continue;
        char text[128];
        if (AreaMessage(lane, text, sizeof text) && ReportLane(lane, text)) return true;
    }
    return false;
}

bool IceraBootBase::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea != 0; }

BadBlockMgr::BBMARK_STYLE_E IceraBootBase::BB_QueryStyle() { return BBMARK_TABLE; }

int IceraBootBase::BB_InitialHandleBBMark()
{
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    m_lastTablePage = -1;
    return 1;
}

int IceraBootBase::BB_TableGetNumPages() { return static_cast<int>(m_dwNumHeaderCpy); }

int IceraBootBase::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
    block = index;
    page = static_cast<int>(kBitmapPage);
    return 1;
}

bool IceraBootBase::ReadPageCodesMatch(int lane, int index)
{
    // m_out holds the page as read (little-endian image); m_header is free
    // during detection and takes the page recoded.
    const std::uint8_t* read = m_out[lane];
    std::uint8_t* recoded = m_header[lane];
    std::memcpy(recoded, read, m_page_sz_bytes);
    CodeChunks(recoded);
    for (std::uint32_t j = 0; j < ChunkCount(); ++j) {
        const std::uint32_t at = m_mainarea_sz_bytes + kCodeAt + kCodeStride * j;
        if (std::memcmp(read + at, recoded + at, ChunkCodeBytes()) == 0) continue;
        dbgprintf("%s::BB_TableAnalyzeResult pageindex = #%d\n", ClassName(), index);
        dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", lane,
                  static_cast<unsigned>(j), static_cast<int>(at), static_cast<int>(kChunkBytes * j));
        dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(GetLe32(read + at)),
                  static_cast<unsigned>(GetLe32(recoded + at)));
        return false;
    }
    return true;
}

void IceraBootBase::MergeBitmap(const std::uint8_t* page, int lane)
{
    // Only blocks of the device: the last byte's upper bits lie past it
    // when the block count is not a multiple of 8.
    for (std::uint32_t j = 0; j < m_mainarea_sz_bytes && std::uint64_t{8} * j < m_dev_blocks; ++j)
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::uint32_t b = 8 * j + k;
            if (((page[j] >> k) & 1u) && b < m_dev_blocks) m_BadBlockInfo_p[b] |= static_cast<unsigned char>(1u << lane);
        }
}

int IceraBootBase::BB_TableAnalyzeResult(int index, unsigned short** data)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_dwNumHeaderCpy || !m_BadBlockInfo_p) return 0;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane)) || !data[lane]) continue;
        unsigned char* page = m_out[lane];
        TablePageBytes(page, data[lane]);
        if (!ReadPageCodesMatch(lane, index)) {
            m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
            return 0;
        }
        MergeBitmap(page, lane);
    }
    m_lastTablePage = index;
    return 1;
}

bool IceraBootBase::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!table || !m_BadBlockInfo_p || m_lastTablePage + 1 != static_cast<int>(m_dwNumHeaderCpy)) return false;
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}
