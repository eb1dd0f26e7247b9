#include "BBMgr_Datalight_v3_MVECC.h"

#include "BBSchemeRegistry.h"
#include "MonahansEcc.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Datalight_v3_MVECC";

BB_SCHEME_REGISTER_UNIT(BBMgrDatalight_v3MVECC, BBMgr_Datalight_v3_MVECC, 46, 0x8E, "FlashFX Pro 3.0 with MarvelECC")

namespace {
constexpr unsigned kSectorBytes = 512;
constexpr unsigned kEccFirst = 40;   // spare byte of sector 0's code
constexpr unsigned kEccBytes = 6;
}  // namespace

BBMgrDatalight_v3MVECC::BBMgrDatalight_v3MVECC(unsigned long dev_blocks, unsigned long img_blocks,
                                               unsigned long pages_per_blk, unsigned long blk_bad_max,
                                               unsigned long page_size, unsigned long spare_size,
                                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                               unsigned long die_start_addr, unsigned long die_img_start_addr,
                                               unsigned long die_end_addr, unsigned long die_img_end_addr,
                                               unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : FlashFxBmpBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset, kSrc)
{
}

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

void BBMgrDatalight_v3MVECC::Initialize()
{
    InitializeStandard();
    // The sector codes would run past a small page's spare area.
    if (kEccFirst + kEccBytes * (m_mainarea_sz_bytes / kSectorBytes) > m_spare_sz_bytes)
        Fail(553, __LINE__, "Spare area too small for the sector ECC");
}

void BBMgrDatalight_v3MVECC::WriteSectorEcc(int lane)
{
    for (int copy = 0; copy < 2; ++copy) {
        unsigned char* page = Page(lane, copy);
        unsigned char* spare = page + m_mainarea_sz_bytes;
        for (std::uint32_t s = 0; s < m_mainarea_sz_bytes / kSectorBytes; ++s) {
            unsigned char ecc[kEccBytes];
            ECC_Monahans_6BYTE(page + kSectorBytes * s, ecc, static_cast<unsigned char>(m_dev_word_size));
            unsigned char* at = spare + kEccFirst + kEccBytes * s;
            for (unsigned b = 0; b < kEccBytes; ++b) at[b] = m_dev_word_size == 2 ? ecc[b ^ 1] : ecc[b];
        }
    }
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate()
{
    auto* map = new std::uint32_t[m_map_entries];
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!LaneToBuild(lane, map, active)) continue;
        if (LaneDoesNotFit(lane, m_bad_blk_listed[lane], noneLeft)) continue;
        std::uint32_t lowest = m_top_block;
        if (!TopDownMap(lane, map, 0, false, lowest)) {
            if (FailReservedOverrun(lane, lowest)) noneLeft = true;
            continue;
        }
        WritePages(lane, map, StandardHeader());
        if (m_dev_word_size <= 2) WriteSectorEcc(lane);
    }
    delete[] map;
    return noneLeft;
}
