// "Samsung GBBM2": the image on the user block area, a reserved block area
// at the device's end holding every bad block's replacement, and three
// PCB blocks per lane: UPCB#1 (ULOCKPCH page and the unlocked-area map),
// UPCB#2 (blank) at the RBA's bottom and the LPCB (LOCKPCHD page and the
// locked-area map) at the device's last good block.
#pragma once
#include "SamsungRbaBase.h"

class BBMgr_GBBM2 : public SamsungRbaBase {
public:
    BBMgr_GBBM2(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                unsigned long dev_max_img_size, unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_GBBM2>(params); }

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override { return m_data_blocks + 3; }
    std::uint32_t NumBlocksReadGet() override { return m_data_blocks; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_GBBM2() override;
    bool PCBBufferGenerate() override;
    bool CalculateReplacementBlks() override;

    // Page images per lane, in building order.
    enum Kind : unsigned { kUlock, kLock, kUnlockedMap, kLockedMap, kKinds };
    const unsigned char* PageImage(unsigned kind, int lane) { return Image(kind, lane); }

protected:
    // For the variant that shares this design: its source name and which
    // small-page spare layout a 16-bit bus gets.
    BBMgr_GBBM2(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src,
                bool smallSpareOnBus16);

    // Logical block D + k.
    enum Slot : unsigned { kUpcb1, kUpcb2, kLpcb };

    // Settings, checks and selection of both schemes up to the checks;
    // `extra` runs after the area log lines and the OS settings.
    template <class Extra>
    void InitializeWith(Extra extra);
    // "OS: Start block" and "OS: Number of blocks" (required, not used by
    // the layout), then the unlocked start's log line.
    void ReadOsSettings();
    void WriteSpare(unsigned kind, unsigned char* page);

    const char* m_dtor_text = "BBMgr_GBBM2: dtor\n";

private:
    bool m_small_spare_on_bus16;
};

template <class Extra>
void BBMgr_GBBM2::InitializeWith(Extra extra)
{
    ReadListSettings();
    AllocatePages(kKinds);
    ReadAreaSettings();
    ReadOsSettings();
    extra();
    CheckAreasAndCountData();
    SelectPcbBlocks();
}
