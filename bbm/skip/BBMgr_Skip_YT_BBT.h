// "Skip_YT_BBT": bad blocks skipped from the bottom of the device; two
// copies of a bad-block table (BBT0, BBT1; layout in YtBbtTables.h) go into
// the two highest good blocks of every socket, as logical blocks
// dev_blocks - 1 and dev_blocks - 2. Logical blocks between the skipped
// range and the tables have no physical block. Parts with 2048 main words
// per page only.
#pragma once
#include "BBMgr_Skip.h"
#include "YtBbtTables.h"

class BBMgr_YT_BBT : public BBMgr_Skip {
public:
    BBMgr_YT_BBT(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                 unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                 unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                 unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_YT_BBT>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_YT_BBT() override;

    // One 16-bit unit code per 256 bytes of data, low byte first at
    // consecutive 16-bit places of code.
    void NAND_m_Ecc1Calculate(unsigned long* data, unsigned long* code, unsigned long nBytes);

private:
    using BBMgr_Skip::BlockNumTranslate;

    std::uint8_t* LaneArea(int lane) const;
    // The lane cannot hold both tables above its skipped blocks: reported
    // failed; true when no socket is left.
    bool FailLane(int lane);

    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];
    unsigned long m_trans[MAX_SOCKET_NUM];
    std::uint8_t* m_work_space;
    ytbbt::Layout m_layout;
};
