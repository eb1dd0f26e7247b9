#include "BBMgr_NFC_GMPF_LinBBT.h"

#include <cstdio>
#include <span>

#include "BBSchemeRegistry.h"
#include "ImxNfcBbt.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_NFC_GMPF_LinBBT, 56, 0xA0, "Multi-Partition w NFC an BBT")

const PartitionLayout BBMgr_NFC_GMPF_LinBBT::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT()
{
    dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
    for (auto*& b : m_pageBuf) SchemeHostFree(m_flashapi_p, b);
}

// Factory marks: bytes 0 and 53 on an 8-bit bus, words 0 and 5 on 16 bits.
void BBMgr_NFC_GMPF_LinBBT::BuildMarks()
{
    if (m_dev_word_size == 1) {
        m_marks[0] = m_marks[53] = specialmark::kLowByte;
        m_marks[54] = specialmark::kEnd;
    } else if (m_dev_word_size == 2) {
        m_marks[0] = m_marks[5] = specialmark::kWholeWord;
        m_marks[6] = specialmark::kEnd;
    } else {
        Raise(553, __LINE__, "device data width specified niether 16 nor 8!?");
    }
}

void BBMgr_NFC_GMPF_LinBBT::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    m_core.CheckStartAndLength(api, m_dev_blocks, m_src);
    std::uint32_t first = PartitionCore::kUnused;
    m_tableStart = m_dev_blocks;
    for (std::uint32_t p = 0; p < m_core.Count(); ++p) {
        if (!m_core.Used(p)) continue;
        if (first == PartitionCore::kUnused) first = p;
        m_tableStart = m_core.Start(p);
    }
    // Only partition 0 in use: no table.
    if (first == 0 && m_tableStart == m_core.Start(0)) m_tableStart = m_dev_blocks;
    // Every cell must lie in sector 0's data.
    if (m_tableStart < m_dev_blocks &&
        (m_dev_blocks > imxbbt::kCellsPerSector || m_page_sz_bytes < imxbbt::kSectorBytes))
        api->ExceptionThrow(553, __LINE__, m_src, "The bad-block table does not fit this device's pages.");
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    for (auto*& b : m_pageBuf)
        if (!b) b = SchemeHostAllocFilled<unsigned char>(api, m_page_sz_bytes, 0xFF, m_src, __LINE__);
    // The host applies the selection only at the commit.
    m_core.SelectAllOutDataIn(api, m_dev_blocks);
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) Raise(40, __LINE__, nullptr);
    m_core.Translate(logical, physical);
    // A block no partition maps on a lane stays where it is there.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (physical[s] >= m_dev_blocks) physical[s] = logical;
}

void BBMgr_NFC_GMPF_LinBBT::BuildTablePage(int lane)
{
    const std::span<std::uint8_t> page(m_pageBuf[lane], m_page_sz_bytes);
    imxbbt::BuildPage(page, codes::BbtCopy::Main);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t n = list ? ListedInList(lane) : 0;
    for (std::uint32_t i = 0; i < n; ++i) imxbbt::MarkBad(page, m_dev_blocks, list[i].bad_blk);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(m_pageBuf[lane], m_page_sz_bytes, nullptr, 16);
    imxbbt::PutReedSolomon(page, m_dev_blocks);
    dbgprintf("\n ECC for Socket# %d: ", static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
    for (std::size_t i = 0; i < imxbbt::kCheckBytes; ++i) dbgprintf("%02X ", page[imxbbt::kCheckAt + i]);
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    unsigned reported = 0;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t listed = ListedInList(lane);
        if ((active & (1u << lane)) && listed > m_blk_bad_max) {
            char line[96];
            std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(listed), static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)),
                          static_cast<int>(m_blk_bad_max));
            if (ReportOnce(reported, lane, line)) noneLeft = true;
            continue;
        }
        if (m_tableStart < m_dev_blocks) BuildTablePage(lane);
    }
    // One report per lane, whatever the partitions it is short in.
    if (MapLanesOnce(reported)) noneLeft = true;
    return noneLeft;
}

int BBMgr_NFC_GMPF_LinBBT::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                       unsigned char** data, ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    mode = DATA_MODE_SHARED;
    if (block < m_tableStart || page != 0) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // The table page needs no image bytes.
    dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(block), static_cast<int>(page));
    mode = DATA_MODE_PER_SOCKET;
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = (active & (1u << s)) ? m_pageBuf[s] : nullptr;
    return 0;
}
