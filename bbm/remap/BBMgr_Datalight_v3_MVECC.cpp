#include "BBMgr_Datalight_v3_MVECC.h"

#include <cstdio>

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

int BBMgrDatalight_v3MVECC::ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char width)
{
    return ::ECC_Monahans_6BYTE(data, ecc, width);
}

void BBMgrDatalight_v3MVECC::Initialize()
{
    InitializeStandard();
    // The sector codes would run past a small page's spare area.
    if (kEccFirst + kEccBytes * (m_mainarea_sz_bytes / kSectorBytes) > m_spare_sz_bytes)
        Fail(553, __LINE__, "Spare area too small for the sector ECC");
}

bool BBMgrDatalight_v3MVECC::BuildMap(int lane, std::uint32_t* map, std::uint32_t& lowest)
{
    const std::uint32_t top = m_top_block, n = ListedInList(lane);
    BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    std::uint32_t k = 0, t = top, used = 2;
    // Entries past the map's capacity are never written.
    auto put = [&](std::uint32_t index, std::uint32_t value) {
        if (index < m_map_entries) map[index] = value;
    };
    bool ended = n == 0;
    if (n == 0) {
        put(0, kMapBmp);
        put(1, kMapBmp);
        k = 2;
    }
    for (std::uint32_t e = n; !ended && e-- > 0;) {
        const std::uint32_t b = list[e].bad_blk;
        if (b == t) {
            put(k++, kMapBad);
            t -= 1;
            used += 1;
        } else if (b == t - 1) {
            // The good block above it goes out with it.
            put(k++, kMapBad);
            put(k++, kMapBad);
            t -= 2;
            used += 2;
        } else {
            put(k, kMapBmp);
            put(k + 1, kMapBmp);
            k += 2;
            ended = true;
            break;
        }
        put(k, kMapBmp);   // provisional
        put(k + 1, kMapBmp);
    }
    m_lower_bmp[lane] = t - 1;
    lowest = top;
    if (n == 0 || list[0].bad_blk > m_rba_start) return true;
    std::uint32_t skipped = 0;
    for (std::uint32_t j = 0; j < n && list[j].bad_blk <= m_rba_start; ++j) {
        const auto candidate = [&] { return static_cast<std::int64_t>(top) - used - j - skipped; };
        for (std::uint32_t e = n; e-- > 0;)
            if (list[e].bad_blk == candidate()) {
                put(k++, kMapBad);
                ++skipped;
            }
        // Below the reserved area it would take an image block's place.
        if (candidate() < m_rba_start) return false;
        list[j].repl_blk = static_cast<std::uint32_t>(candidate());
        lowest = list[j].repl_blk;
        if (list[j].bad_blk < m_rba_start) put(k++, kMapReplaces + list[j].bad_blk);
    }
    return true;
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
        RefillLane(lane);
        for (std::uint32_t k = 0; k < m_map_entries; ++k) map[k] = kMapFree;
        if (!(active & (1u << lane))) {
            ParkLane(lane);
            continue;
        }
        if (LaneDoesNotFit(lane, m_bad_blk_listed[lane], noneLeft)) continue;
        std::uint32_t lowest = m_top_block;
        if (!BuildMap(lane, map, lowest)) {
            char text[96];
            std::snprintf(text, sizeof text, "Reserved block array too small, need:%lu blocks on DUT%d \n",
                          static_cast<unsigned long>(m_top_block - lowest + 2), lane + 1);
            if (ReportLane(lane, text)) noneLeft = true;
            ParkLane(lane);
            continue;
        }
        WritePages(lane, map, StandardHeader());
        if (m_dev_word_size <= 2) WriteSectorEcc(lane);
    }
    delete[] map;
    return noneLeft;
}
