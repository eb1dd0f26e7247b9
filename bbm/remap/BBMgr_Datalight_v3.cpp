#include "BBMgr_Datalight_v3.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Datalight_v3";

BB_SCHEME_REGISTER_UNIT(BBMgrDatalight_v3, BBMgr_Datalight_v3, 33, 0x4C, "Datalight FlashFX Pro 3.0")

BBMgrDatalight_v3::BBMgrDatalight_v3(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                     unsigned long die_start_addr, unsigned long die_img_start_addr,
                                     unsigned long die_end_addr, unsigned long die_img_end_addr,
                                     unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                        dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                        dev_max_img_size, bb_mark_offset, kSrc)
{
}

BBMgrDatalight_v3::BBMgrDatalight_v3(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                     unsigned long die_start_addr, unsigned long die_img_start_addr,
                                     unsigned long die_end_addr, unsigned long die_img_end_addr,
                                     unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src)
    : FlashFxBmpBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset, src)
{
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

void BBMgrDatalight_v3::Initialize() { InitializeStandard(); }

bool BBMgrDatalight_v3::BMPBufferGenerate()
{
    std::uint32_t* map = TakeMap();
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!LaneToBuild(lane, map, active)) continue;
        if (LaneDoesNotFit(lane, m_bad_blk_listed[lane], noneLeft)) continue;
        const std::uint32_t higher = BlockMapGenerate(lane, map, true);
        if (map[m_top_block - higher] != kMapBmp) {
            if (FailNoBmpPair(lane)) noneLeft = true;
            continue;
        }
        m_lower_bmp[lane] = higher - 1;
        WritePages(lane, map, StandardHeader());
    }
    GiveMap(map);
    return noneLeft;
}

std::uint32_t BBMgrDatalight_v3::BlockMapGenerate(int lane, std::uint32_t* map, bool from_top)
{
    const std::uint32_t top = m_top_block;
    const std::uint32_t n = ListedInList(lane);
    BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    for (std::uint32_t k = 0; k < m_map_entries; ++k) map[k] = kMapFree;
    // The list is in ascending order: its reserved blocks are at its end.
    for (std::uint32_t k = n; k-- > 0 && list[k].bad_blk >= m_rba_start;) {
        map[top - list[k].bad_blk] = kMapBad;
        Log("RBA area bad blocks - Skt:%X Index:%X", lane, top - list[k].bad_blk);
    }
    std::uint32_t higher = top;
    for (std::uint32_t k = 0; k + 3 <= m_rba_count; ++k)
        if (map[k] == kMapFree && map[k + 1] == kMapFree) {
            map[k] = map[k + 1] = kMapBmp;
            higher = top - k;
            break;
        }
    // Without a pair the caller fails the lane: no replacements then.
    if (map[top - higher] != kMapBmp) return higher;
    std::int64_t candidate = from_top ? top : static_cast<std::int64_t>(higher) - 2;
    for (std::uint32_t k = 0; k < n; ++k) {
        if (list[k].bad_blk >= m_rba_start) {
            list[k].repl_blk = list[k].bad_blk;
            continue;
        }
        while (candidate >= m_rba_start && map[top - candidate] != kMapFree) --candidate;
        if (candidate < m_rba_start) Fail(553, __LINE__, "BlockMapGenerate found too many blocks!\n");
        list[k].repl_blk = static_cast<std::uint32_t>(candidate);
        map[top - candidate] = kMapReplaces + list[k].bad_blk;
        --candidate;
    }
    return higher;
}
