// "Skip with Specail Bad Block Mark": plain skipping, plus a special
// bad-block-mark array that tells the engine which spare words carry the
// factory mark: words 0, 5 and the word the required setting "Bad Block
// Marker Offset" names, tested as the device width and "Bad Block Mark
// Masks" say.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgr_Skip_BBMark : public BadBlockMgr {
public:
    static constexpr std::uint32_t kMarkWords = 32;     // codes in the array
    static constexpr std::uint32_t kEndWord = kMarkWords - 1;

    BBMgr_Skip_BBMark(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                      unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                      FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                      unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                      unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_Skip_BBMark>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    bool HasSpecialBBmark() override;
    unsigned short* GetSpecialBBmark() override;
    ~BBMgr_Skip_BBMark() override;

    // The skip rule from a start block, refusing a result past the device on
    // every socket (the same slot the skip scheme adds).
    virtual void BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start);

private:
    void BuildMarkArray();

    unsigned short* m_special_bbmark;
};
