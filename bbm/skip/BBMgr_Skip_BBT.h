// "Skip BBT": plain skipping of bad blocks, with logical block 0 of every
// socket holding that socket's translation table instead of image data:
//
//   entry i = physical block of logical block i, 16 bits, high byte first,
//   at byte 2 (i mod E) of block-0 page i / E, E = main bytes / 2;
//
// data blocks D = device blocks - bad-block maximum. Entries from D - n on
// (n = the socket's listed bad blocks) stay FF, as does everything else of
// block 0. Blocks from "Special partition end block" up are switched out of
// programming.
#pragma once
#include "BBMgr_Skip.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_BBT>(params); }

    void Initialize() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_Skip_BBT() override;

    static constexpr const char* kEndBlockSetting = "Special partition end block";

private:
    using BBMgr_Skip::BlockNumTranslate;

    void FillTablePage(int lane, unsigned long page);

    std::uint16_t m_wSpecialEndBlock = 0;
    std::uint16_t* m_table[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_page_buf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwDataBlocks = 0;
};
