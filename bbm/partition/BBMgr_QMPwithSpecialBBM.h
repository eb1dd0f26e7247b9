// "QMP with Special BB Mark": the QMP layout, with factory bad blocks found
// by a mark in the main area of chosen pages (the engine's page-check
// style, used when its "bad block detection" is set) and kept in the
// scheme's own table, one byte per block, bit s = bad on lane s.
//
//   pages  "BBM location Page within Block" .. + "BBM location Pages" - 1
//   mark   main-area word "BBM location in Main Area", "BBM bytes in Main
//          Area" bytes long; every other word is left out of the compare
//
// Compare mask per main-area word: 0xFFFF nothing compared, 0xFF00 the low
// byte, 0x0000 the whole word; the expected words are all 0xFFFF.
#pragma once
#include <cstdint>

#include "BBMgr_QualcommMPF.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_QMP_spBBM(Args... args) : BBMgr_QualcommMPF(args...)
    {
        Constructed();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_QMP_spBBM>(params); }

    ~BBMgr_QMP_spBBM() override;

    void Initialize() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkGetNumPages(int block) override;
    int BB_MarkQueryPage(int index, int block, int& page, unsigned short* expected, unsigned short* mask) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int block, unsigned short* result) override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;

    std::uint16_t MarkFirstPage() const { return m_usBBMPageInBlock; }
    std::uint16_t MarkPages() const { return m_usBBMPageCount; }
    std::uint16_t MarkLocation() const { return m_usBBMMainLocation; }
    std::uint16_t MarkBytes() const { return m_usBBMMainBytes; }

private:
    void Constructed();
    void ReadMarkSettings();
    // Main-area words the mark covers.
    std::uint32_t MarkWords() const;
    void CheckWidth() const;

    unsigned char* m_BBTable = nullptr;
    std::uint16_t m_usBBMPageInBlock = 0;
    std::uint16_t m_usBBMPageCount = 2;
    std::uint16_t m_usBBMMainLocation = 0;
    std::uint16_t m_usBBMMainBytes = 1;
};
