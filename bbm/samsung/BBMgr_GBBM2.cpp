#include "BBMgr_GBBM2.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "PcbPages.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_GBBM2";

BB_SCHEME_REGISTER(BBMgr_GBBM2, 6, 0x21, "Samsung GBBM2")

namespace {
constexpr SamsungRbaBase::Layout kLayout{2, 1, 0};
}  // namespace

BBMgr_GBBM2::BBMgr_GBBM2(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                         unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                         FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                         unsigned long die_img_start_addr, unsigned long die_end_addr,
                         unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                         unsigned long bb_mark_offset)
    : BBMgr_GBBM2(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset, kSrc, false)
{
}

BBMgr_GBBM2::BBMgr_GBBM2(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                         unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                         FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                         unsigned long die_img_start_addr, unsigned long die_end_addr,
                         unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                         unsigned long bb_mark_offset, const char* src, bool smallSpareOnBus16)
    : SamsungRbaBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset, src, kLayout),
      m_small_spare_on_bus16(smallSpareOnBus16)
{
}

BBMgr_GBBM2::~BBMgr_GBBM2() { dbgprintf("%s", m_dtor_text); }

void BBMgr_GBBM2::ReadOsSettings()
{
    unsigned long value = 0;
    SFValueGetPrivate("OS: Start block", &value, __LINE__, m_src);
    SFValueGetPrivate("OS: Number of blocks", &value, __LINE__, m_src);
    LogUnlockedStart();
}

void BBMgr_GBBM2::Initialize()
{
    InitializeWith([] {});
}

bool BBMgr_GBBM2::CalculateReplacementBlks() { return CalculateLanes(false); }

void BBMgr_GBBM2::WriteSpare(unsigned kind, unsigned char* page)
{
    RequireSpareGeometry();
    unsigned char* spare = Spare(page);
    std::memset(spare, 0xFF, m_spare_sz_bytes);
    if (m_page_size == 512 && (m_dev_word_size == 1 || m_small_spare_on_bus16)) {
        pcb::WriteSmallSpare(spare, page, SpareAddress(kind, {kUlock, kLock, kUnlockedMap}));
    } else if (m_page_size != 512) {
        pcb::WriteLargeSpareMark(spare);
    }
}

bool BBMgr_GBBM2::PCBBufferGenerate()
{
    if (CalculateReplacementBlks()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        Refill(Image(kUnlockedMap, lane));
        Refill(Image(kLockedMap, lane));
        const std::uint32_t listed = ListedInList(lane);
        if (listed > pcb::kMapPartEntries) {
            if (FailMapTooSmall(lane, listed)) noneLeft = true;
            continue;
        }
        pcb::WriteHeader(Image(kUlock, lane), "ULOCKPCH", m_slot[kUpcb2][lane]);
        pcb::WriteHeader(Image(kLock, lane), "LOCKPCHD", m_slot[kLpcb][lane]);
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        pcb::WriteMap(Image(kUnlockedMap, lane), list, listed, pcb::kMapPartEntries, m_UnlockedAreaStartBlk,
                      m_usRBAStartNo, m_usRBAStartNo, 1);
        pcb::WriteMap(Image(kLockedMap, lane), list, listed, pcb::kMapPartEntries, 0, m_UnlockedAreaStartBlk,
                      m_usRBAStartNo, 1);
        for (unsigned kind = 0; kind < kKinds; ++kind) {
            WriteSpare(kind, Image(kind, lane));
            SwapForBus(Image(kind, lane));
        }
    }
    return noneLeft;
}

int BBMgr_GBBM2::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                             ImagePageInfo& window)
{
    CheckPageRange(block, page);
    if (block < m_data_blocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned long r = block - m_data_blocks;
    if (r >= Slots()) Fail(40, __LINE__, nullptr);
    mode = DATA_MODE_PER_SOCKET;
    AllLanes(data, Blank());
    if (r == kUpcb2) return 0;
    if (m_page_size == 512) {
        if (r == kLpcb && (page == 2 || page == 3)) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
        const unsigned kind = r == kUpcb1 ? (page < 2 ? kUlock : page < 4 ? kKinds : kUnlockedMap)
                                          : (page < 2 ? kLock : kLockedMap);
        if (kind == kKinds) return 0;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) data[lane] = Image(kind, lane);
        return 0;
    }
    if (m_page_size != 1024 || m_mainarea_sz_bytes < pcb::kComposedMainBytes) {
        if (m_page_size == 2048 || m_page_size == 256) UnderDevelopment();
        NotDefinedSpare();
    }
    if (page >= 2) return 0;
    const unsigned char* base = Blank();
    if (r == kLpcb && page == 0) {
        DATA_MODE_E imageMode = DATA_MODE_SHARED;
        unsigned char* image[MAX_SOCKET_NUM] = {};
        BadBlockMgr::PageDataGet(block, page, imageMode, image, window);
        base = image[0];
    }
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* dst = Compose(lane);
        if (page == 0)
            ComposeHeader(dst, base, Image(r == kUpcb1 ? kUlock : kLock, lane));
        else
            ComposeMap(dst, Image(r == kUpcb1 ? kUnlockedMap : kLockedMap, lane));
        data[lane] = dst;
    }
    return 0;
}
