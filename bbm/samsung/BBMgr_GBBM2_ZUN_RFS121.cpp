#include "BBMgr_GBBM2_ZUN_RFS121.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "PcbCodes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_GBBM2_ZUN_RFS121";

BB_SCHEME_REGISTER(BBMgr_GBBM2_ZUN_RFS121, 57, 0x4D, "Samsung GBBM2.2 For ZUN File")

namespace {
// Large-page spare: the mark in bytes 0-7, the code in bytes 8-11.
constexpr std::size_t kCodeAt = 8;
}  // namespace

BBMgr_GBBM2_ZUN_RFS121::BBMgr_GBBM2_ZUN_RFS121(unsigned long dev_blocks, unsigned long img_blocks,
                                               unsigned long pages_per_blk, unsigned long blk_bad_max,
                                               unsigned long page_size, unsigned long spare_size,
                                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                               unsigned long die_start_addr, unsigned long die_img_start_addr,
                                               unsigned long die_end_addr, unsigned long die_img_end_addr,
                                               unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : Gbbm22Base(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size,
                 bb_mark_offset, kSrc)
{
    dbgprintf("BBMgr_GBBM2_ZUN_RFS121::ctor\n");
}

BBMgr_GBBM2_ZUN_RFS121::~BBMgr_GBBM2_ZUN_RFS121() { dbgprintf("BBMgr_GBBM2_ZUN_RFS121: dtor\n"); }

void BBMgr_GBBM2_ZUN_RFS121::GetECC(const unsigned char* data, unsigned char* code)
{
    codes::EccGen3WithParity(data, code);
}

void BBMgr_GBBM2_ZUN_RFS121::Initialize()
{
    m_parts.ReadGuarded(*this, m_flashapi_p, m_src);
    std::uint32_t n = 1;
    for (std::uint32_t j = 0; j < m_parts.read; ++j)
        if (m_parts.start[j] != 0) ++n;
    // All 31 Starts nonzero would name a 32nd entry past the table.
    m_partition_num = n < pcb::kMaxPartitions ? n : pcb::kMaxPartitions;
    dbgprintf("m_partition_num = %lu\n", static_cast<unsigned long>(m_partition_num));
    ReadListSettings();
    AllocatePages(kKinds);
    ReadAreaSettings();
    LogUnlockedStart();
    CheckAreasAndCountData();
    SelectPcbBlocks();
}

void BBMgr_GBBM2_ZUN_RFS121::WriteSpare(unsigned kind, unsigned char* page)
{
    RequireSpareGeometry();
    if (m_page_size == 512) return WriteSmallPageSpare(kind, page);
    unsigned char* spare = Spare(page);
    std::memset(spare, 0xFF, m_spare_sz_bytes);
    pcb::WriteLargeSpareMark(spare);
    GetECC(page, spare + kCodeAt);
}

bool BBMgr_GBBM2_ZUN_RFS121::PCBBufferGenerate()
{
    m_parts.BuildTableConverted(*this, m_src, m_partition_num, m_dev_word_size * m_pages_per_blk * m_page_size);
    if (CalculateReplacementBlks()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        for (unsigned k : {kFirstUlock, kParti, kLock, kUnlockedMap, kLockedMap}) Refill(Image(k, lane));
        const std::uint32_t listed = ListedInList(lane);
        if (listed > pcb::kMapPartEntries) {
            if (FailMapTooSmall(lane, listed)) noneLeft = true;
            continue;
        }
        BuildCommonPages(lane, m_slot[kFirstLpcb][lane], 1);
        for (unsigned kind : {kFirstUlock, kParti, kLock, kUnlockedMap, kLockedMap}) {
            WriteSpare(kind, Image(kind, lane));
            SwapForBus(Image(kind, lane));
        }
    }
    return noneLeft;
}

int BBMgr_GBBM2_ZUN_RFS121::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                        unsigned char** data, ImagePageInfo& window)
{
    CheckPageRange(block, page);
    int result = 0;
    if (ServeDataBlock(block, page, mode, data, window, result)) return result;
    const unsigned long r = block - m_data_blocks;
    RequireSpareGeometry();
    if (m_page_size == 512) return ServeSmallPage(r, page, mode, data);
    mode = DATA_MODE_PER_SOCKET;
    AllLanes(data, Blank());
    if (page >= 2 || (r != kFirstUpcb && r != kFirstLpcb)) return 0;
    const bool upcb = r == kFirstUpcb;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* dst = Compose(lane);
        if (page == 1) {
            ComposeMap(dst, Image(upcb ? kUnlockedMap : kLockedMap, lane));
        } else {
            ComposeHeader(dst, Blank(), Image(upcb ? kFirstUlock : kLock, lane));
            if (!upcb) {
                // The partition page over sectors and chunks 2-3.
                const unsigned char* parti = Image(kParti, lane);
                for (unsigned j = 2; j < pcb::kSectors; ++j) {
                    pcb::CopySector(dst, j, parti);
                    pcb::CopyChunk(dst, m_mainarea_sz_bytes, j, parti);
                }
            }
        }
        data[lane] = dst;
    }
    return 0;
}
