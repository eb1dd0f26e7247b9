// A skip scheme of the harness's own tests that uses every pass the
// engine has: it finds bad blocks by page check or from its table pages,
// keeps its table (per lane: "HTBL", a 16-bit count, the bad blocks as
// 16-bit numbers, little-endian) on page 0 of the last device block, which
// it has pre-programmed, and can pre-program one image block too.
#pragma once
#include <cstdint>
#include <vector>

#include "BBMgr_Skip.h"

namespace passtest {

constexpr unsigned long kPassSchemeId = 0xF01;

// Table page layout (bytes of page 0 of the table block):
//   0..3  "HTBL"
//   4..5  count n (LE16)
//   6..   n bad blocks (LE16 each); 0xFF after them
constexpr std::uint32_t kMagicAt = 0;
constexpr std::uint32_t kCountAt = 4;
constexpr std::uint32_t kListAt = 6;
inline constexpr char kMagic[4] = {'H', 'T', 'B', 'L'};

struct PassConfig {
    BadBlockMgr::BBMARK_STYLE_E style = BadBlockMgr::BBMARK_DEFAULT;
    bool preProgTable = false;
    long preProgImageBlock = -1;   // an image block to pre-program, or -1
    bool mainOnly = true;          // program main areas only
    bool infoAnswer = true;        // what BB_GetBadBlockInfo may answer at best
    int failAtBlock = -1;          // page check: name lane 0 failed at this block
    int tableBlock = -1;           // where the table page is read; -1: the last block
    int markMode = 2;              // GetBlocksToMarkBad's answer
    std::vector<unsigned long> markBlocks[4];   // per lane, when markMode is not 2
};

PassConfig& Config();
// Blocks the page check was asked about, in order.
std::vector<int>& CheckedBlocks();
// CleanUpGetBlocksToMarkBad calls.
int& CleanUps();
void ResetPassScheme();

class PassScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<PassScheme>(params); }

    unsigned long NumWordsProgPerPageGet(unsigned long block, unsigned long page) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    int GetNumBlocksPreProg() override;
    std::uint32_t GetPreProgBlock(unsigned long index, unsigned long* phys) override;

    BBMARK_STYLE_E BB_QueryStyle() override { return Config().style; }
    int BB_InitialHandleBBMark() override;
    int BB_MarkGetNumPages(int block) override;
    int BB_MarkQueryPage(int index, int block, int& page, unsigned short* expected, unsigned short* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int block, unsigned short* result) override;
    int BB_TableGetNumPages() override { return 1; }
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;
    int GetBlocksToMarkBad(int* counts, unsigned long** lists, unsigned char* page, int* pages) override;
    void CleanUpGetBlocksToMarkBad(int* counts, unsigned long** lists) override;

private:
    std::uint32_t TableBlock() const { return m_dev_blocks - 1; }
    std::vector<unsigned char> m_learned;
    unsigned m_noTable = 0;   // lanes whose table page was not found
    std::vector<std::uint8_t> m_page[MAX_SOCKET_NUM];
};

}  // namespace passtest
