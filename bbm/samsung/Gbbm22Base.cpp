#include "Gbbm22Base.h"

#include <cstring>

#include "ose.h"

Gbbm22Base::Gbbm22Base(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr, unsigned long die_img_end_addr,
                       unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src,
                       std::uint32_t lockedFloor, std::uint32_t partiVersion)
    : SamsungRbaBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset, src, Layout{4, 2, lockedFloor}),
      m_parti_version(partiVersion)
{
}

bool Gbbm22Base::CalculateReplacementBlks() { return CalculateLanes(true); }

void Gbbm22Base::BuildCommonPages(int lane, std::uint32_t lockBlock, unsigned mapParts)
{
    const std::uint32_t listed = ListedInList(lane);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    pcb::WriteHeader(Image(kFirstUlock, lane), "ULOCKPCH", m_slot[kSecondUpcb][lane]);
    pcb::WritePartitionPage(Image(kParti, lane), m_parti_version, m_parts.table, m_partition_num);
    pcb::WriteHeader(Image(kLock, lane), "LOCKPCHD", lockBlock);
    const std::uint32_t look = mapParts * pcb::kMapPartEntries;
    pcb::WriteMap(Image(kUnlockedMap, lane), list, listed, look, m_UnlockedAreaStartBlk, m_usRBAStartNo,
                  m_usRBAStartNo, mapParts);
    pcb::WriteMap(Image(kLockedMap, lane), list, listed, look, m_layout.lockedFloor, m_UnlockedAreaStartBlk,
                  m_usRBAStartNo, mapParts);
}

bool Gbbm22Base::ServeUpToLargePages(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                     unsigned char** data, ImagePageInfo& window, int& result, unsigned long& r)
{
    CheckPageRange(block, page);
    if (block == 511) dbgprintf("block_num = 511, blk_num = %lu\n", page);
    if (block < m_data_blocks) {
        result = BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return true;
    }
    r = block - m_data_blocks;
    if (r >= Slots()) Fail(40, __LINE__, nullptr);
    RequireSpareGeometry();
    if (m_page_size != 512) return false;
    result = ServeSmallPage(r, page, mode, data);
    return true;
}

void Gbbm22Base::LargePageCode(const unsigned char*, unsigned char*) {}

void Gbbm22Base::WriteCodedSpare(unsigned kind, unsigned char* page)
{
    RequireSpareGeometry();
    // The XSRPARTI page carries no small-page spare.
    if (m_page_size == 512) return WriteSmallPageSpare(kind, page, {kFirstUlock, kLock, kUnlockedMap}, kParti);
    unsigned char* spare = Spare(page);
    std::memset(spare, 0xFF, m_spare_sz_bytes);
    pcb::WriteLargeSpareMark(spare);
    LargePageCode(page, spare + 8);
}

bool Gbbm22Base::BuildOnePartLanes(std::initializer_list<unsigned> kinds, unsigned lockSlot)
{
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        for (unsigned k : kinds) Refill(Image(k, lane));
        const std::uint32_t listed = ListedInList(lane);
        if (listed > pcb::kMapPartEntries) {
            if (FailMapTooSmall(lane, listed)) noneLeft = true;
            continue;
        }
        BuildCommonPages(lane, m_slot[lockSlot][lane], 1);
        std::memcpy(Image(kEmptyMap, lane), pcb::kMapMagic, sizeof pcb::kMapMagic);
        for (unsigned kind : kinds) {
            WriteCodedSpare(kind, Image(kind, lane));
            SwapForBus(Image(kind, lane));
        }
    }
    return noneLeft;
}

int Gbbm22Base::ServeSmallPage(unsigned long r, unsigned long page, DATA_MODE_E& mode, unsigned char** data)
{
    if (r != kFirstUpcb && r != kFirstLpcb) {
        mode = DATA_MODE_PER_SOCKET;
        AllLanes(data, Blank());
        return 0;
    }
    const SmallPcbPages kinds = r == kFirstUpcb ? SmallPcbPages{kFirstUlock, kNoKind, kUnlockedMap}
                                                : SmallPcbPages{kLock, kParti, kLockedMap};
    return ServeSmallPcbPage(kinds, page, mode, data);
}
