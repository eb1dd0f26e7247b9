// The table side of the i.MX multi-partition schemes: the tables read at
// power-up and the table pages built for each lane.
#include <array>
#include <cstdio>
#include <cstring>
#include <span>

#include "BitAddressCodes.h"
#include "ImxMpfBbt.h"
#include "ImxNfcBbt.h"
#include "RsCodes.h"

namespace {

// Check bytes of the erased table sector (512 x 0xFF, pattern, 01 FF FF):
// the Reed-Solomon code's answer the table writer must reproduce.
constexpr std::array<std::uint8_t, imxbbt::kCheckBytes> kRsEmptyMain{0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                                                      0xD9, 0x62, 0xB7, 0xEB};
constexpr std::array<std::uint8_t, imxbbt::kCheckBytes> kRsEmptyMirror{0xC8, 0x2B, 0x8B, 0xC6, 0x30,
                                                                        0x9A, 0xEB, 0x9B, 0x35};
// The 4-byte code of any sector whose data are all 0xFF.
constexpr std::array<std::uint8_t, 4> kMeccEmpty{0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::size_t kMeccBytes = 4;

}  // namespace

// ------------------------------------------------------------ table reading

int ImxMpfBbt::BB_InitialHandleBBMark()
{
    m_foundIndex = -1;
    // A new device set: nothing found yet on any lane.
    for (auto& b : m_foundBlock) b = 0;
    if (m_byteMap) std::memset(m_byteMap, 0, m_dev_blocks);
    m_core.IdentityMaps();
    return 1;
}

int ImxMpfBbt::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || index >= kTablePages) return 0;
    block = static_cast<int>(m_dev_blocks) - kTablePages + index;
    page = 0;
    return 1;
}

int ImxMpfBbt::BB_TableAnalyzeResult(int index, unsigned short** data)
{
    if (index < 0 || index >= kTablePages || !m_byteMap) return 0;
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t block = m_dev_blocks - kTablePages + static_cast<std::uint32_t>(index);
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data[s] || !m_pageBuf[s]) continue;
        TablePageBytes(m_pageBuf[s], data[s]);
        const std::span<const std::uint8_t> page(m_pageBuf[s], m_page_sz_bytes);
        if (!imxbbt::HoldsMainTable(page)) continue;
        imxbbt::ForEachBadCell(page, m_dev_blocks, [&](std::uint32_t k) {
            if (k != block) {
                m_byteMap[k] |= static_cast<unsigned char>(1u << s);
                return;
            }
            // The table's own block holds the table: it is good for us.
            const unsigned long back = m_style.ownBlockBack ? block : m_dev_blocks - 1;
            api->BlockSelectSet(0, back, 1);
            api->BlockSelectSet(1, back, 1);
            api->BlockSelectCommit();
            Trace(1, "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", s,
                  static_cast<int>(block), index);
        });
        m_foundBlock[s] = block;
        m_foundIndex = index;
        Trace(1, "BB-Signature found in device: %d  block: %d  index: %d", s, static_cast<int>(block), index);
    }
    return 1;
}

bool ImxMpfBbt::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!table || m_foundIndex < 0) return false;
    FlashProgAPI* api = m_flashapi_p;
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || m_foundBlock[s] != 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, "Fresh and Reprogram devices are mixed %x", 1u << s);
        api->EvtLogPost(line);
        api->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << s), kMixedReport, 1);
    }
    std::memcpy(table, m_byteMap, m_dev_blocks);
    return true;
}

// ------------------------------------------------------------ table pages

void ImxMpfBbt::PutSectorCodes(unsigned char* page) const
{
    if (m_style.code == ImxMpfStyle::Code::ReedSolomon) {
        imxbbt::PutReedSolomon({page, m_page_sz_bytes}, m_dev_blocks);
        return;
    }
    for (std::size_t s = 0; s < imxbbt::SectorsFor(m_dev_blocks); ++s) {
        unsigned char* sector = page + s * imxbbt::kSectorBytes;
        codes::ComputeECC_V1(sector, sector + imxbbt::kCheckAt, 0);
    }
}

void ImxMpfBbt::SelfTest(codes::BbtCopy copy)
{
    std::array<std::uint8_t, imxbbt::kSectorBytes> sector;
    imxbbt::BuildPage(sector, copy);
    const std::uint8_t* got = sector.data() + imxbbt::kCheckAt;
    bool same = false;
    if (m_style.code == ImxMpfStyle::Code::ReedSolomon) {
        calc_ecc(sector.data(), sector.data() + imxbbt::kSectorData);
        const auto& ref = copy == codes::BbtCopy::Main ? kRsEmptyMain : kRsEmptyMirror;
        same = std::memcmp(got, ref.data(), ref.size()) == 0;
    } else {
        codes::ComputeECC_V1(sector.data(), sector.data() + imxbbt::kCheckAt, 0);
        same = std::memcmp(got, kMeccEmpty.data(), kMeccBytes) == 0;
    }
    Trace(1, "ecc-SanityChk %X %X %X %X %X %X %X %X %X", got[0], got[1], got[2], got[3], got[4], got[5], got[6],
          got[7], got[8]);
    if (same) return;
    char line[64];
    std::snprintf(line, sizeof line, "BB-TABLE ECC Calculation Error! %X %X %X ", got[0], got[1], got[2]);
    m_flashapi_p->EvtLogPost(line);
    m_flashapi_p->ExceptionThrow(552, __LINE__, m_src, "Bbt0 Signature has wrong ECC value.");
}

void ImxMpfBbt::BuildTablePage(int lane, codes::BbtCopy copy)
{
    unsigned char* buf = m_pageBuf[lane];
    const std::span<std::uint8_t> page(buf, m_page_sz_bytes);
    imxbbt::BuildPage(page, copy);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t n = list ? ListedInList(lane) : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t b = list[i].bad_blk;
        if (!imxbbt::MarkBad(page, m_dev_blocks, b)) continue;
        Trace(2, "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", lane, copy == codes::BbtCopy::Main ? 0 : 1,
              static_cast<int>(b), static_cast<unsigned>(imxbbt::CellByte(b)), buf[imxbbt::CellByte(b)],
              codes::kBbtCellClearMask[b % 4]);
    }
    // A 16-bit controller sees the page's bytes pairwise swapped; the codes
    // cover the bytes as it sees them.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
    PutSectorCodes(buf);
    const unsigned char* c0 = buf + imxbbt::kCheckAt;
    Trace(1, "ecc-tbl0Check %X %X %X %X %X %X %X %X %X", c0[0], c0[1], c0[2], c0[3], c0[4], c0[5], c0[6], c0[7],
          c0[8]);
    if (imxbbt::SectorsFor(m_dev_blocks) > 1) {
        const unsigned char* c1 = c0 + imxbbt::kSectorBytes;
        Trace(1, "ecc-tbl1Check %X %X %X %X %X %X %X %X %X", c1[0], c1[1], c1[2], c1[3], c1[4], c1[5], c1[6], c1[7],
              c1[8]);
    }
}

int ImxMpfBbt::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                           ImagePageInfo& window)
{
    const bool tableBlock = block < m_dev_blocks && block + 2 >= m_dev_blocks;
    if (tableBlock && page == 0 && m_style.builtLine) {
        char line[96];
        std::snprintf(line, sizeof line, "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block),
                      static_cast<int>(page), static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_bbtOff));
        m_flashapi_p->EvtLogPost(line);
    }
    if (page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    if (!tableBlock || m_bbtOff) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 && !m_style.blankTablePages) {
        if (block < m_img_blocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
        // A table block past the image: its other pages have no image
        // bytes and stay erased.
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return 0;
    }
    if (page != 0) {
        // The rest of a table block stays erased.
        std::memset(m_pageBuf[0], 0xFF, m_page_sz_bytes);
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pageBuf[0];
        return 0;
    }
    // Table pages need no image bytes: they are built whether or not the
    // host's window holds the block.
    const codes::BbtCopy copy = block == m_dev_blocks - 1 ? codes::BbtCopy::Main : codes::BbtCopy::Mirror;
    SelfTest(copy);
    mode = DATA_MODE_PER_SOCKET;
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) {
            data[s] = nullptr;
            continue;
        }
        BuildTablePage(s, copy);
        data[s] = m_pageBuf[s];
    }
    Trace(1, "Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block), static_cast<int>(page),
          static_cast<unsigned>(m_page_sz_bytes), active);
    return 0;
}
