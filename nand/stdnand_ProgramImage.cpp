// What the program loops learn from the image itself: which pages are free
// (all 0xFF, so they need not be programmed) and whether a page that holds
// the factory bad-block mark would write a "bad" mark onto a good block.
#include <cstdio>

#include "ose.h"
#include "stdnand.h"
#include "stdnand_Walk.h"

static const char* const kSrc = "nand\\stdnand_ProgramImage";

// ------------------------------------------------------------- free pages
//
// m_pPageFreeStatus: bit (block x pages per block + page), byte bit / 8,
// bit position bit % 8, set when the page's image data is all 0xFF.
// m_pBlockLastFreeSpaceBgnPage[block]: first page of the block's trailing
// run of free pages, 0xFFFF when the last page is not free. Both cover the
// image blocks only; any other block has no free pages.

namespace {

bool FreeBit(const StdNand& e, unsigned long block, unsigned long page)
{
    const std::uint64_t bit = static_cast<std::uint64_t>(block) * e.m_PagesPerBlk + page;
    return (e.m_pPageFreeStatus[bit / 8] >> (bit % 8)) & 1;
}

bool InTables(const StdNand& e, unsigned long block, unsigned long page)
{
    return block < e.m_ImgBlocks && page < e.m_PagesPerBlk;
}

}  // namespace

int StdNand::CheckBlockFreePages(ImagePageInfo& window, unsigned long block)
{
    // The tables depend only on the image, so a block already scanned in
    // this job is not scanned again.
    if (m_FreePageScanPos > block) {
        ++m_FreePageScanPos;
        return 1;
    }
    m_FreePageScanPos = block;
    if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
    if (!m_pPageFreeStatus || block >= m_ImgBlocks) return 1;

    for (unsigned long p = 0; p < m_PagesPerBlk; ++p) {
        const unsigned long words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
        unsigned char* data[MAX_SOCKET_NUM] = {};
        m_bb_mgr_p->PageDataGet(block, p, mode, data, window);
        if (mode == BadBlockMgr::DATA_MODE_SHARED && data[0])
            CheckPageFree(data[0], block, p, static_cast<unsigned short>(words));
    }
    if (m_bSkipLastFreeSpace && m_pBlockLastFreeSpaceBgnPage) {
        for (unsigned long p = m_PagesPerBlk; p-- > 0 && FreeBit(*this, block, p);)
            m_pBlockLastFreeSpaceBgnPage[block] = static_cast<std::uint16_t>(p);
    }
    return 1;
}

int StdNand::CheckPageFree(unsigned char* data, unsigned long block, unsigned long page, unsigned short words)
{
    if (!m_pPageFreeStatus || !InTables(*this, block, page)) return 1;
    const unsigned long bytes = (static_cast<unsigned long>(words) * (m_DataWidth / 8)) & 0xFFFF;
    for (unsigned long i = 0; i < bytes; ++i)
        if (data[i] != 0xFF) return 1;
    const std::uint64_t bit = static_cast<std::uint64_t>(block) * m_PagesPerBlk + page;
    m_pPageFreeStatus[bit / 8] = static_cast<std::uint8_t>(m_pPageFreeStatus[bit / 8] | (1u << (bit % 8)));
    return 1;
}

bool StdNand::SkipPageAsFree(unsigned long block, unsigned long page)
{
    if (!InTables(*this, block, page)) return false;
    // The free bits cover the trailing run too, so with both settings on
    // only they are asked.
    if (m_bSkipFreePages) return m_pPageFreeStatus && FreeBit(*this, block, page);
    if (m_bSkipLastFreeSpace)
        return m_pBlockLastFreeSpaceBgnPage && page >= m_pBlockLastFreeSpaceBgnPage[block];
    return false;
}

// ------------------------------------------------------ image mark check

namespace {

// Verdict of a special-mark array over one page's spare bytes. Codes, one
// per spare word: 1 whole word, 3 low byte, 5 high byte prove the page good
// when they read erased; 2, 4, 6 test the same places but must all hold;
// 0 and 7-14 test nothing; 15 ends. index: the code where the walk ended.
bool SpecialMarksGood(const unsigned short* marks, const unsigned char* spare, unsigned long spareBytes,
                      unsigned wordBytes, int& index)
{
    bool metOdd = false;
    bool metMust = false;
    int i = 0;
    for (;; ++i) {
        const unsigned short code = marks[i];
        const unsigned long at = static_cast<unsigned long>(i) * wordBytes;
        // Codes past the spare data given for the page have nothing to test.
        if (code == 15 || at >= spareBytes) break;
        bool erased;
        switch (code) {
        case 1:
        case 2:
            erased = at + 1 < spareBytes && spare[at] == 0xFF && spare[at + 1] == 0xFF;
            break;
        case 3:
        case 4:
            erased = spare[wordBytes == 2 && at + 1 < spareBytes ? at + 1 : at] == 0xFF;
            break;
        case 5:
        case 6:
            erased = spare[at] == 0xFF;
            break;
        default:
            continue;
        }
        if (code & 1) {
            metOdd = true;
            if (erased) {
                index = i;
                return true;
            }
        } else {
            metMust = true;
            if (!erased) {
                index = i;
                return false;
            }
        }
    }
    index = i;
    return metMust && !metOdd;
}

}  // namespace

void StdNand::CheckImageBadBlkmark(unsigned long words, unsigned char** data, BadBlockMgr::DATA_MODE_E mode,
                                   unsigned long block, unsigned long page, unsigned short* marks)
{
    if (m_bImageBBMarksChecked || words <= m_MainWords) return;
    const unsigned wordBytes = m_DataWidth / 8;
    const unsigned long spareBytes = (words - m_MainWords) * wordBytes;
    const int flag8 = Host()->SystemFlagGet(8) ? 1 : 0;
    char text[256];

    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (mode == BadBlockMgr::DATA_MODE_SHARED && lane > 0) break;
        const unsigned char* buf = data[lane];
        if (!buf) continue;
        const unsigned char* spare = buf + static_cast<std::size_t>(m_MainWords) * wordBytes;

        if (marks) {
            int index = 0;
            if (SpecialMarksGood(marks, spare, spareBytes, wordBytes, index)) continue;
            if (mode == BadBlockMgr::DATA_MODE_SHARED)
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), index);
            else
                std::snprintf(text, sizeof text,
                              "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                              static_cast<int>(block), static_cast<int>(page), lane, index);
            Host()->EvtLogPost(text);
            ExcErrorMsg(553, __LINE__, kSrc, text);
        }

        // The factory mark position; a mark past the spare data given for
        // the page is not written and so cannot be wrong.
        const unsigned long adjusted = 2ul * m_BadBlkmarkOffset + static_cast<unsigned long>(flag8);
        bool good = true;
        if (m_DataWidth == 8) {
            good = m_BadBlkmarkOffset >= spareBytes || spare[m_BadBlkmarkOffset] == 0xFF;
        } else if (m_bUse8BitBadBlockMarking) {
            good = adjusted >= spareBytes || spare[adjusted] == 0xFF;
        } else {
            if (2ul * m_BadBlkmarkOffset + 1 < spareBytes) {
                const unsigned short w = nandwalk::BusWord16(spare, m_BadBlkmarkOffset);
                good = static_cast<unsigned short>(w | m_BBMarkCompMask) == 0xFFFF;
            }
        }
        if (good) continue;
        LogPost("Datafile has invalid bad block mark: blk=%d, page=%d\n", static_cast<int>(block),
                static_cast<int>(page));
        std::snprintf(text, sizeof text,
                      "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n",
                      static_cast<int>(m_DataWidth), m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjusted),
                      static_cast<int>(m_BadBlkmarkOffset));
        Host()->EvtLogPost(text);
        ExcErrorMsg(553, __LINE__, kSrc, text);
    }
}
