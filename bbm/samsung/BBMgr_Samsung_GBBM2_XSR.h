// "Samsung GBBM2 XSR": the GBBM2 reserved-area layout (user blocks from the
// UBA start, the RBA at the device's end, three PCB slots per lane: A and B
// the first two good blocks from the RBA start, C the device's highest good
// block) with a partition list on a "PARTI" page.
//
// Slot A: ULOCKPCH (naming slot B) and the unlocked-area map.
// Slot B: all 0xFF.
// Slot C: LOCKPCHD (naming slot C), "PARTI" and the locked-area map
//         (header FE FC 00 00, every listed block below the unlocked start).
//
// 1024-word pages (2048 + 64 bytes) are composed per lane at delivery from
// 512-byte sectors and 16-byte spare pieces, and every piece then gets the
// GenM code of its sector (see AddSectorCodes).
#pragma once
#include "PcbPartitions.h"
#include "SamsungRbaBase.h"

class BBMgr_Samsung_GBBM2_XSR : public SamsungRbaBase {
public:
    BBMgr_Samsung_GBBM2_XSR(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                            unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                            FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                            unsigned long die_img_start_addr, unsigned long die_end_addr,
                            unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                            unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructScheme<BBMgr_Samsung_GBBM2_XSR>(params);
    }

    void Initialize() override;
    std::uint32_t NumBlocksProgGet() override { return m_data_blocks + 3; }
    std::uint32_t NumBlocksReadGet() override { return m_data_blocks; }
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    ~BBMgr_Samsung_GBBM2_XSR() override;
    bool PCBBufferGenerate() override;
    bool CalculateReplacementBlks() override;

    enum Kind : unsigned { kUlock, kParti, kLock, kUnlockedMap, kLockedMap, kKinds };
    enum Slot : unsigned { kSlotA, kSlotB, kSlotC };
    static constexpr std::uint32_t kPartiVersion = 0x00011000;

    const unsigned char* PageImage(unsigned kind, int lane) { return Image(kind, lane); }
    std::uint32_t PartitionCount() const { return m_partition_num; }

private:
    // The spare of a page image, by page size and bus width.
    void SetSpareAreaValues(unsigned kind, unsigned char* page);
    // One lane's 2048-byte composition of slot r, page `page`.
    void ComposeLargePage(unsigned long r, unsigned long page, int lane, unsigned char* dst);
    // The GenM bytes of every sector into bytes 8-11 of its spare piece.
    void AddSectorCodes(unsigned char* page) const;

    std::uint32_t m_partition_num = 0;
    PcbPartitions m_parts;
};
