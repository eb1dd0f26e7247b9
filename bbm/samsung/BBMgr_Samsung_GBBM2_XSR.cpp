#include "BBMgr_Samsung_GBBM2_XSR.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "GenMCode.h"
#include "PcbPages.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Samsung_GBBM2_XSR";

BB_SCHEME_REGISTER(BBMgr_Samsung_GBBM2_XSR, 117, 0x106, "Samsung GBBM2 XSR")

namespace {
constexpr SamsungRbaBase::Layout kLayout{2, 1, 0};
constexpr char kPartiText[pcb::kTextBytes] = {'P', 'A', 'R', 'T', 'I', 0, 0, 0};
// The locked-area map's header differs from the unlocked one in byte 2.
constexpr std::uint8_t kLockedMapMagic[4] = {0xFE, 0xFC, 0x00, 0x00};

// The block-map sector of the first ULOCKPCH page (sectors 2 and 3):
//   0          4             8
//   | FF x 4   | 01 F8 00 00 | FF ...      spare piece: FF x 4 | FE | FF ...
constexpr std::size_t kBlockMapWordAt = 4;
constexpr std::uint8_t kBlockMapWord[4] = {0x01, 0xF8, 0x00, 0x00};
constexpr std::size_t kBlockMapSpareMarkAt = 4;

// Spare piece k of a composed 1024-word page, after the code step:
//   8      9      10          11
//   | ecc1 | ecc0 | old 11    | ecc2
constexpr std::size_t kPieceCodeAt = 8;
}  // namespace

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(unsigned long dev_blocks, unsigned long img_blocks,
                                                 unsigned long pages_per_blk, unsigned long blk_bad_max,
                                                 unsigned long page_size, unsigned long spare_size,
                                                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                                 unsigned long die_start_addr, unsigned long die_img_start_addr,
                                                 unsigned long die_end_addr, unsigned long die_img_end_addr,
                                                 unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : SamsungRbaBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset, kSrc, kLayout)
{
    dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
}

BBMgr_Samsung_GBBM2_XSR::~BBMgr_Samsung_GBBM2_XSR() { dbgprintf("BBMgr_Samsung_GBBM2_XSR: dtor\n"); }

void BBMgr_Samsung_GBBM2_XSR::Initialize()
{
    m_parts.ReadGuarded(*this, m_flashapi_p, m_src);
    for (std::uint32_t j = 0; j < m_parts.read; ++j)
        dbgprintf("Partition %lu: ID = %lX, Attribute = %lX, Start = %lX, Length = %lX\n",
                  static_cast<unsigned long>(j + 1), static_cast<unsigned long>(m_parts.id[j]),
                  static_cast<unsigned long>(m_parts.attribute[j]), static_cast<unsigned long>(m_parts.start[j]),
                  static_cast<unsigned long>(m_parts.length[j]));
    m_partition_num = m_parts.CountFromStarts();
    ReadListSettings();
    AllocatePages(kKinds);
    ReadAreaSettings();
    LogUnlockedStart();
    CheckAreasAndCountData();
    SelectPcbBlocks();
}

bool BBMgr_Samsung_GBBM2_XSR::CalculateReplacementBlks() { return CalculateLanes(false); }

void BBMgr_Samsung_GBBM2_XSR::SetSpareAreaValues(unsigned kind, unsigned char* page)
{
    if (m_page_size == 512) return WriteSmallPageSpare(kind, page, {kUlock, kLock, kUnlockedMap}, kParti);
    unsigned char* spare = Spare(page);
    std::memset(spare, 0xFF, m_spare_sz_bytes);
    pcb::WriteLargeSpareMark(spare);
}

bool BBMgr_Samsung_GBBM2_XSR::PCBBufferGenerate()
{
    m_parts.BuildTableConverted(*this, m_src, m_partition_num, m_pages_per_blk * m_page_size * m_dev_word_size);
    if (CalculateReplacementBlks()) return true;
    RequireSpareGeometry();
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        Refill(Image(kUnlockedMap, lane));
        Refill(Image(kLockedMap, lane));
        unsigned char* parti = Image(kParti, lane);
        Refill(parti);
        std::memset(parti, 0x00, m_mainarea_sz_bytes);
        const std::uint32_t listed = ListedInList(lane);
        if (listed > pcb::kMapPartEntries) {
            if (FailMapTooSmall(lane, listed)) noneLeft = true;
            continue;
        }
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        pcb::WriteHeader(Image(kUlock, lane), "ULOCKPCH", m_slot[kSlotB][lane]);
        pcb::WritePartitionPage(parti, kPartiVersion, m_parts.table, m_partition_num, kPartiText);
        pcb::WriteHeader(Image(kLock, lane), "LOCKPCHD", m_slot[kSlotC][lane]);
        pcb::WriteMap(Image(kUnlockedMap, lane), list, listed, pcb::kMapPartEntries, m_UnlockedAreaStartBlk,
                      m_usRBAStartNo, m_usRBAStartNo, 1);
        pcb::WriteMap(Image(kLockedMap, lane), list, listed, pcb::kMapPartEntries, 0, m_UnlockedAreaStartBlk,
                      m_usRBAStartNo, 1);
        std::memcpy(Image(kLockedMap, lane), kLockedMapMagic, sizeof kLockedMapMagic);
        for (unsigned kind = 0; kind < kKinds; ++kind) {
            SetSpareAreaValues(kind, Image(kind, lane));
            SwapForBus(Image(kind, lane));
        }
    }
    return noneLeft;
}

void BBMgr_Samsung_GBBM2_XSR::ComposeLargePage(unsigned long r, unsigned long page, int lane, unsigned char* dst)
{
    Refill(dst);
    if (r == kSlotB || page >= 2) return;
    const bool a = r == kSlotA;
    if (page == 1) return ComposeMap(dst, Image(a ? kUnlockedMap : kLockedMap, lane));
    if (!a) {
        for (unsigned j = 0; j < pcb::kSectors; ++j) {
            const unsigned char* src = Image(j < 2 ? kLock : kParti, lane);
            pcb::CopySector(dst, j, src);
            pcb::CopyChunk(dst, m_mainarea_sz_bytes, j, src);
        }
        return;
    }
    ComposeHeader(dst, dst, Image(kUlock, lane));
    for (unsigned j = 2; j < pcb::kSectors; ++j) {
        std::memcpy(dst + j * pcb::kSectorBytes + kBlockMapWordAt, kBlockMapWord, sizeof kBlockMapWord);
        dst[m_mainarea_sz_bytes + j * pcb::kChunkBytes + kBlockMapSpareMarkAt] = 0xFE;
    }
}

void BBMgr_Samsung_GBBM2_XSR::AddSectorCodes(unsigned char* page) const
{
    for (unsigned k = 0; k < pcb::kSectors; ++k) {
        // The code reads the sector with the two 16-bit halves of every
        // 4-byte group exchanged.
        unsigned char sector[pcb::kSectorBytes];
        const unsigned char* src = page + k * pcb::kSectorBytes;
        for (std::size_t i = 0; i < pcb::kSectorBytes; i += 4) {
            sector[i] = src[i + 2];
            sector[i + 1] = src[i + 3];
            sector[i + 2] = src[i];
            sector[i + 3] = src[i + 1];
        }
        unsigned char ecc[3];
        ECC_GenM(ecc, sector, 0);
        unsigned char* at = page + m_mainarea_sz_bytes + k * pcb::kChunkBytes + kPieceCodeAt;
        const unsigned char old11 = at[3];
        at[0] = ecc[1];
        at[1] = ecc[0];
        at[2] = old11;
        at[3] = ecc[2];
    }
}

int BBMgr_Samsung_GBBM2_XSR::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                         unsigned char** data, ImagePageInfo& window)
{
    CheckPageRange(block, page);
    if (block < m_data_blocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned long r = block - m_data_blocks;
    if (r >= Slots()) Fail(40, __LINE__, nullptr);
    RequireSpareGeometry();
    if (m_page_size == 512) {
        if (r == kSlotB) {
            mode = DATA_MODE_PER_SOCKET;
            AllLanes(data, Blank());
            return 0;
        }
        const SmallPcbPages kinds = r == kSlotA ? SmallPcbPages{kUlock, kNoKind, kUnlockedMap}
                                                : SmallPcbPages{kLock, kParti, kLockedMap};
        return ServeSmallPcbPage(kinds, page, mode, data);
    }
    if (m_page_size != 1024) UnderDevelopment();
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* dst = Compose(lane);
        ComposeLargePage(r, page, lane, dst);
        AddSectorCodes(dst);
        data[lane] = dst;
    }
    return 0;
}
