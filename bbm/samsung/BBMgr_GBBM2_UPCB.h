// "Samsung GBBM2_UPCB": the GBBM2 layout whose PCB pages of 2048-byte
// pages are laid over image pages (the LPCB's from the block after UPCB#2
// or from the image's last device block, as "LPCB location in image file"
// says), with the PCB blocks read back too.
#pragma once
#include <vector>

#include "BBMgr_GBBM2.h"

class BBMgr_GBBM2_UPCB : public BBMgr_GBBM2 {
public:
    BBMgr_GBBM2_UPCB(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                     unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                     unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GBBM2_UPCB>(params); }

    void Initialize() override;
    std::uint32_t NumBlocksReadGet() override { return m_data_blocks + 3; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    // Any image page: inside the window where it lies there, else fetched
    // from the host into the scheme's own page buffer.
    virtual int PageDataGetExtra(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& window);

    std::uint32_t LpcbLocation() const { return m_LPCB_Location; }

private:
    // Image offset of a page, 40 when it lies outside the image.
    std::uint64_t ImageOffsetOf(unsigned long block, unsigned long page);
    // The page inside the window, or null.
    unsigned char* InWindow(std::uint64_t offset, const ImagePageInfo& window) const;

    std::uint32_t m_LPCB_Location = 0;
    std::vector<unsigned char> m_fetched;
};
