// "GBBM v2.2 for XKD Image Format": the GBBM v2.2 layout with an
// information page ("EZUNID", "EZUNSize", "EZUNInf1", "EZUNInf2"), a
// counted partition list ("NumOfPartEntry"), the page images in the host
// work area, maps of up to four parts, and per-sector inverted ECC in the
// spare chunks of 2048-byte pages.
//
// Information page:
//   0        4          8                 260               512
//   | ID 32  | size 32  | "EZUNInf1" area | "EZUNInf2" area |
//   both 32-bit fields low byte first; each text area 252 bytes, 0xFF
//   after the text.
#pragma once
#include "Gbbm22Base.h"

class BBMgr_GBBM22_XKDImageFormat : public Gbbm22Base {
public:
    BBMgr_GBBM22_XKDImageFormat(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                                unsigned long die_img_start_addr, unsigned long die_end_addr,
                                unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_GBBM22_XKDImageFormat>(params);
    }

    void Initialize() override;
    std::uint32_t NumBlocksReadGet() override { return m_data_blocks; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_GBBM22_XKDImageFormat() override;
    bool PCBBufferGenerate() override;

    static constexpr std::size_t kInfoIdAt = 0;
    static constexpr std::size_t kInfoSizeAt = 4;
    static constexpr std::size_t kInfoTextAt = 8;
    static constexpr std::size_t kTextAreaBytes = 252;
    // The seven page images of each lane, kinds 0 to 6.
    static constexpr unsigned kWorkAreaKinds = 7;
    static constexpr unsigned kWorkAreaPages = kWorkAreaKinds * MAX_SOCKET_NUM;   // 28

protected:
    BBMgr_GBBM22_XKDImageFormat(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                                unsigned long die_img_start_addr, unsigned long die_end_addr,
                                unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                unsigned long bb_mark_offset, const char* src, const char* ctorText,
                                const char* dtorText);

private:
    void ReadText(const char* name, std::size_t at);
    int ComposeLargePage(unsigned long r, unsigned long page, DATA_MODE_E& mode, unsigned char** data);

    const char* m_dtor_text;
    std::uint32_t m_ezun_id = 0;
    std::uint32_t m_ezun_size = 0;
    unsigned char m_text[512];
};
