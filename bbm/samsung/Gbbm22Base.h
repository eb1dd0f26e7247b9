// The six-PCB-block design shared by the GBBM v2.2 schemes and the XSR
// scheme: the reserved-area layout with six PCB blocks per lane, the
// "XSRPARTI" partition page and the small-page PCB pages.
//
// PCB logical blocks (D = data-block count):
//   D, D + 1   leading RBA blocks (blank)    first four good blocks from
//   D + 2      first UPCB                    the RBA start, counting up
//   D + 3      second UPCB
//   D + 4      first LPCB                    the device's last two good
//   D + 5      second LPCB (blank)           blocks, counting down
#pragma once
#include <initializer_list>

#include "PcbPartitions.h"
#include "SamsungRbaBase.h"

class Gbbm22Base : public SamsungRbaBase {
public:
    // Page images per lane (the information page and the second ULOCKPCH
    // page only where a scheme builds them).
    enum Kind : unsigned {
        kFirstUlock,
        kParti,
        kUnlockedMap,
        kLockedMap,
        kLock,
        kInfo,
        kSecondUlock,
        kEmptyMap,
        kKinds
    };
    enum Slot : unsigned { kLead1, kLead2, kFirstUpcb, kSecondUpcb, kFirstLpcb, kSecondLpcb };
    static constexpr std::uint32_t kGbbm22PartiVersion = 0x00011000;

    std::uint32_t NumBlocksProgGet() override { return m_data_blocks + 6; }
    bool CalculateReplacementBlks() override;

    const unsigned char* PageImage(unsigned kind, int lane) { return Image(kind, lane); }
    std::uint32_t PartitionCount() const { return m_partition_num; }

protected:
    Gbbm22Base(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
               unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
               unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src,
               std::uint32_t lockedFloor = 0, std::uint32_t partiVersion = kGbbm22PartiVersion);

    // The headers, the partition page and both maps (`mapParts` parts) of
    // a lane; the ULOCKPCH page names the second UPCB, the LOCKPCHD page
    // `lockBlock`; the locked-area map starts at the locked floor.
    void BuildCommonPages(int lane, std::uint32_t lockBlock, unsigned mapParts);
    // PageDataGet up to the pages of 2048-byte pages: range, data blocks,
    // the PCB slot `r`, the geometry rule and the 512-word pages. True
    // with `result` set when the page was served.
    bool ServeUpToLargePages(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& window, int& result, unsigned long& r);
    // The lanes of one-part maps: `kinds` refilled, a lane with more than
    // 127 listed failed, else built (the LOCKPCHD page naming `lockSlot`,
    // the empty map its header only), each with its spare and bus order.
    bool BuildOnePartLanes(std::initializer_list<unsigned> kinds, unsigned lockSlot);
    // The spare of a page image: 512-word pages as WriteSmallPageSpare
    // (the first ULOCKPCH page, the LOCKPCHD page and the unlocked-area map
    // with their page address, the XSRPARTI page bare), 1024 and 2048
    // words the large-page mark with LargePageCode at byte 8.
    void WriteCodedSpare(unsigned kind, unsigned char* page);
    virtual void LargePageCode(const unsigned char* page, unsigned char* at);
    // The PCB pages of 512-word pages for slot r.
    int ServeSmallPage(unsigned long r, unsigned long page, DATA_MODE_E& mode, unsigned char** data);

    std::uint32_t m_partition_num = 0;
    std::uint32_t m_parti_version;
    PcbPartitions m_parts;
};
