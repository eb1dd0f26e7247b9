// A small scheme for engine tests: one-to-one mapping (as "None") whose
// detection style, special mark array, page-check and table answers and
// marking requests are set by the test. Registered under its own ID.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "BBMgr_None.h"

namespace enginetest {

constexpr unsigned long kTestSchemeId = 0x7E57;

struct TestSchemeConfig {
    int style = 0;                               // BB_QueryStyle
    std::vector<unsigned short> specialMark;     // empty: HasSpecialBBmark false
    std::uint32_t markOffset = 0;                // GetBadBlockMarkOffset
    bool onChipEcc = false;                      // QueryExpOnChipECCState for every block
    // Page-check style.
    int checkPages = 0;                          // BB_MarkGetNumPages
    int checkPage = 0;                           // page of every check
    std::uint32_t checkWord = 0;                 // the one word compared
    unsigned short checkExpected = 0xFFFF;
    unsigned short checkMask = 0xFF00;
    unsigned failLanes = 0;                      // high byte of every verdict
    // Table style.
    std::vector<std::pair<int, int>> tablePages; // (block, page) per table page
    int analyzeAnswer = 1;
    // Both styles: what BB_GetBadBlockInfo answers; it writes what it learned.
    bool infoAnswer = true;
    // Marking.
    int markMode = 2;                            // GetBlocksToMarkBad
    std::array<std::vector<unsigned long>, 4> markBlocks;
    std::vector<unsigned char> markPage;         // bytes copied into the mark page
    int markPages = 0;
    int eraseBeforeFill = 0;
};

// What the scheme saw.
struct TestSchemeLog {
    std::vector<int> checkedBlocks;              // page-check: blocks asked for
    std::vector<unsigned> markedLanes;           // per checked block: lanes the compare found
    std::array<std::vector<unsigned short>, 4> tableWords;   // last table page per lane
    std::vector<unsigned char> reported;         // table from ReportBackBadBlock
    int cleanups = 0;
};

TestSchemeConfig& SchemeConfig();
TestSchemeLog& SchemeLog();
void ResetTestScheme();

class TestScheme : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<TestScheme>(p); }

    std::uint32_t GetBadBlockMarkOffset() override { return SchemeConfig().markOffset; }
    BBMARK_STYLE_E BB_QueryStyle() override { return static_cast<BBMARK_STYLE_E>(SchemeConfig().style); }
    bool HasSpecialBBmark() override { return !SchemeConfig().specialMark.empty(); }
    unsigned short* GetSpecialBBmark() override { return SchemeConfig().specialMark.data(); }
    bool QueryExpOnChipECCState(int) override { return SchemeConfig().onChipEcc; }
    int BB_MarkGetNumPages(int) override { return SchemeConfig().checkPages; }
    int BB_MarkQueryPage(int index, int block, int& page, unsigned short* expected,
                         unsigned short* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int block, unsigned short* result) override;
    int BB_TableGetNumPages() override { return static_cast<int>(SchemeConfig().tablePages.size()); }
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;
    int ReportBackBadBlock(unsigned char* table) override;
    int GetBlocksToMarkBad(int* counts, unsigned long** lists, unsigned char* page, int* pages) override;
    void CleanUpGetBlocksToMarkBad(int* counts, unsigned long** lists) override;
    int EraseBadBlockBeforeFillWithZeros() override { return SchemeConfig().eraseBeforeFill; }

private:
    std::vector<unsigned char> m_learned;   // page-check/table: bad lanes per block
};

}  // namespace enginetest
