#include "BBMgr_Datalight_v41_OMAP.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Datalight_v41_OMAP";

BB_SCHEME_REGISTER_UNIT(BBMgrDatalight_v41_OMAP, BBMgr_Datalight_v41_OMAP, 79, 0xD4, "FlashFX Pro 4.1 with OMAP")

namespace {
// The spare byte the OMAP boot code reads as the page's marker.
constexpr unsigned kClearedSpareByte = 3;
constexpr unsigned kSectorBytes = 512;
constexpr unsigned kEccBytes = 3;
}  // namespace

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(unsigned long dev_blocks, unsigned long img_blocks,
                                                 unsigned long pages_per_blk, unsigned long blk_bad_max,
                                                 unsigned long page_size, unsigned long spare_size,
                                                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                                 unsigned long die_start_addr, unsigned long die_img_start_addr,
                                                 unsigned long die_end_addr, unsigned long die_img_end_addr,
                                                 unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                        dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                        dev_max_img_size, bb_mark_offset, kSrc)
{
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

void BBMgrDatalight_v41_OMAP::Initialize()
{
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    unsigned long value = 0;
    if (m_flashapi_p->SettingValueGet("OMAP ECC Block Cnt", &value)) m_on_chip_from = static_cast<std::uint32_t>(value);
    if (m_flashapi_p->SettingValueGet("ECC store from", &value)) {
        const long limit = static_cast<long>(m_spare_sz_bytes) - static_cast<long>(kEccBytes * (m_mainarea_sz_bytes / kSectorBytes));
        if (static_cast<long>(value) < limit)
            m_ecc_store_pos = static_cast<std::uint16_t>(value);
        else
            Log("WARNNING! The value %lu of [ECC store from] is invalid, max #%ld allowed\n", value, limit - 1);
    }
    Log("OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_ecc_store_pos);
}

bool BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block)
{
    return block >= 0 && static_cast<std::uint32_t>(block) >= m_on_chip_from;
}

int BBMgrDatalight_v41_OMAP::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                         unsigned char** data, ImagePageInfo& window)
{
    const int r = BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
    // The base hands out each lane's BMP page of the copy.
    if (!IsBmpBlock(block) || page != 0) return r;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // Byte 3 of the little-endian image, whatever the bus.
        BBMgr_SwapEndian(data[lane], 0, nullptr, 0);
        data[lane][m_mainarea_sz_bytes + kClearedSpareByte] = 0x00;
        BBMgr_SwapEndian(data[lane], 0, nullptr, 0);
    }
    return r;
}
