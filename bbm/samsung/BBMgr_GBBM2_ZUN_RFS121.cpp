#include "BBMgr_GBBM2_ZUN_RFS121.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "PcbCodes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_GBBM2_ZUN_RFS121";

BB_SCHEME_REGISTER(BBMgr_GBBM2_ZUN_RFS121, 57, 0x4D, "Samsung GBBM2.2 For ZUN File")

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
    m_partition_num = m_parts.CountFromStarts();
    dbgprintf("m_partition_num = %lu\n", static_cast<unsigned long>(m_partition_num));
    ReadListSettings();
    AllocatePages(kKinds);
    ReadAreaSettings();
    LogUnlockedStart();
    CheckAreasAndCountData();
    SelectPcbBlocks();
}

bool BBMgr_GBBM2_ZUN_RFS121::PCBBufferGenerate()
{
    m_parts.BuildTableConverted(*this, m_src, m_partition_num, m_dev_word_size * m_pages_per_blk * m_page_size);
    if (CalculateReplacementBlks()) return true;
    return BuildOnePartLanes({kFirstUlock, kParti, kLock, kUnlockedMap, kLockedMap}, kFirstLpcb);
}

int BBMgr_GBBM2_ZUN_RFS121::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                        unsigned char** data, ImagePageInfo& window)
{
    int result = 0;
    unsigned long r = 0;
    if (ServeUpToLargePages(block, page, mode, data, window, result, r)) return result;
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
