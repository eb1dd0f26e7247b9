// "Brisken NAND": the image one to one in a user area, each bad user block
// replaced from the bottom of a reserve above it, and five tagged table
// blocks on the five highest good blocks: two copies of the block map
// (BBM), two of the bad-block table (BBT) and the NFI block, which carries
// the bad-block table too. Every table page has a 3-byte Hamming code per
// 512-byte sector in its spare area.
//
//   physical:  0 ........ T-5 | T-4 (= N-M-5) ... reserve ... | 5 table blocks at the top
//   logical:   0 .. B-6 user  | B-5 .. B-1 tables (B = I - M)
#pragma once
#include "BadBlockMgr.h"

class BBMgr_Brisken_NAND : public BadBlockMgr {
public:
    BBMgr_Brisken_NAND(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                       unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Brisken_NAND>(params); }

    void Initialize() override;
    bool BadBlocksReadNotify() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_Brisken_NAND() override;

    // Both tables of every lane from its list, the replacements with them;
    // true when a failed lane leaves no socket in the job.
    virtual bool MapTableGenerate();
    virtual std::uint32_t FindReplacement(std::uint32_t block, std::uint32_t index, int lane);
    virtual void UPDATE_BBT(std::uint32_t block, unsigned char* table);
    virtual void UPDATE_BBM(std::uint32_t block, unsigned char* table, std::uint32_t replacement);
    virtual void InsertTableMarker(unsigned char* page, std::uint32_t d);

    void ECC_Hamming_3BYTE(const unsigned char* data, unsigned char* code, unsigned char width);

    static constexpr std::uint32_t kTableBlocks = 5;

private:
    void BuildMarkArray();
    // B = I - M: the first logical block past the table blocks.
    std::uint32_t TableEnd() const { return m_img_blocks - m_blk_bad_max; }
    void SectorCodes(unsigned char* page);

    std::uint32_t m_tag_len = 4;
    unsigned char* m_blank_page = nullptr;
    std::uint32_t m_bbt_pages = 0;
    std::uint32_t m_bbm_pages = 0;
    std::uint32_t m_top_user_blk;
    unsigned char* m_bbt[MAX_SOCKET_NUM] = {};
    unsigned char* m_bbm[MAX_SOCKET_NUM] = {};
    unsigned short* m_special_bbmark = nullptr;
};
