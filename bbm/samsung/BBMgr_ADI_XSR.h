// "XSR with ADI solution": a boot-loader area in blocks 0-7 (its first
// "BootCode SizeBlock" blocks from the image, skipping bad blocks inside
// it), the locked and unlocked XSR areas above it (logical = physical, a
// bad block replaced in the RBA), and six PCB slots per lane in the RBA:
// slots 0-3 the first four good blocks from the RBA start (slot 2 the
// unlocked PCB), slots 4-5 the device's last two good blocks (slot 4 the
// locked PCB). The image is the user blocks U = image - RBA blocks, then
// the six slots, so it must end where the RBA does.
#pragma once
#include "Gbbm22Base.h"

class BBMgr_ADI_XSR : public Gbbm22Base {
public:
    BBMgr_ADI_XSR(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                  unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                  FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                  unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                  unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_ADI_XSR>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksReadGet() override { return m_data_blocks + 6; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgr_ADI_XSR() override;
    bool PCBBufferGenerate() override;

    // The 24-bit word-wise code of 512 bytes, pair order by the bus width.
    void GetECC(const unsigned char* data, unsigned char* ecc) const;

    static constexpr std::uint32_t kBootAreaBlocks = 8;
    static constexpr std::uint32_t kPartiVersion = 0x00010000;

protected:
    void LargePageCode(const unsigned char* page, unsigned char* at) override { GetECC(page, at); }

private:
    std::uint32_t m_dwBootLoaderBlks = 0;
};
