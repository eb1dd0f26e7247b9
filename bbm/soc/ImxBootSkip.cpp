#include "ImxBootSkip.h"

#include <cstring>

#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

using namespace boottable;

ImxBootSkipBase::ImxBootSkipBase(const ImxBootLayout& layout, unsigned long dev_blocks, unsigned long img_blocks,
                                 unsigned long pages_per_blk, unsigned long blk_bad_max, unsigned long page_size,
                                 unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                 unsigned long die_start_addr, unsigned long die_img_start_addr,
                                 unsigned long die_end_addr, unsigned long die_img_end_addr,
                                 unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                 die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size, bb_mark_offset),
      m_layout(layout)
{
}

ImxBootSkipBase::~ImxBootSkipBase()
{
    for (auto*& map : m_dwBlockMap) SchemeHostFree(m_flashapi_p, map);
}

void ImxBootSkipBase::Initialize()
{
    BBMgr_Skip::Initialize();
    if (m_mainarea_sz_bytes != m_layout.mainBytes || m_spare_sz_bytes != m_layout.spareBytes) {
        dbgprintf("BBM %s only support device with %u + %u bytes page size.\n", m_layout.name,
                  static_cast<unsigned>(m_layout.mainBytes), static_cast<unsigned>(m_layout.spareBytes));
        m_flashapi_p->ExceptionThrow(40, __LINE__, m_layout.src, nullptr);
    }
    // Room for the data area, the reserve and the boot blocks; below that
    // the reserve's first block would wrap round.
    if (m_dev_blocks < m_blk_bad_max + kBootBlocks + 1)
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_layout.src, "Too few blocks for the reserve and the boot blocks");
    for (auto*& map : m_dwBlockMap)
        if (!map)
            map = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, static_cast<std::size_t>(m_dev_blocks) * 4, 0xFF,
                                                       m_layout.src, __LINE__);
    SelectBlocks();
    ReadTable();
}

void ImxBootSkipBase::SelectBlocks()
{
    const std::uint32_t boot = m_dev_blocks - kBootBlocks;
    for (std::uint32_t k = 0; k < m_dev_blocks; ++k) {
        if (k < ReserveStart() && !m_layout.selectDataArea) continue;
        m_flashapi_p->BlockSelectSet(1, k, k < ReserveStart() || k >= boot ? 1 : 0);
    }
    m_flashapi_p->BlockSelectCommit();
}

void ImxBootSkipBase::ReadTable()
{
    unsigned char* area = nullptr;
    const unsigned long size = m_flashapi_p->ImageBaseGet(&area);
    // Copy 0 and one copy per lane.
    if (!area || size < static_cast<unsigned long>(kCopies) * TableBytes())
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_layout.src, "Host work area too small for the boot table copies");
    m_work_area = area;
    unsigned char* copy0 = Copy(0);
    const std::uint64_t at = static_cast<std::uint64_t>(m_dev_blocks - kBootBlocks) * m_pages_per_blk * m_page_sz_bytes;
    if (m_flashapi_p->ImageDataGet(at, &copy0, TableBytes()) < TableBytes()) m_flashapi_p->ExceptionThrow(40, __LINE__, m_layout.src, nullptr);
    if (GetLe32(copy0) != kSignature) {
        OnWrongSignature();
        m_flashapi_p->ExceptionThrow(40, __LINE__, m_layout.src, nullptr);
    }
    for (std::uint32_t i = 0; i < kRecords; ++i) {
        Record& r = m_records[i];
        r.use = GetLe32(copy0 + FieldAt(RecordOffset(i, kRecordUseWord)));
        r.block = GetLe32(copy0 + FieldAt(RecordOffset(i, kRecordBlockField)));
        // A used record names a logical block the maps must hold.
        if (r.use != kRecordUnused && r.block >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, m_layout.src, nullptr);
    }
}

void ImxBootSkipBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        physical[lane] = MapEntry(lane, static_cast<std::uint32_t>(logical));
}

std::uint32_t ImxBootSkipBase::MapEntry(int lane, std::uint32_t logical) const
{
    const std::uint32_t* map = m_dwBlockMap[lane];
    return map && logical < m_dev_blocks ? map[logical] : kNoBlock;
}

std::uint32_t ImxBootSkipBase::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t ImxBootSkipBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

void ImxBootSkipBase::NewDevicesNotify()
{
    BBMgr_Skip::NewDevicesNotify();
    if (!m_work_area) return;
    for (std::uint32_t c = 1; c < kCopies; ++c) std::memcpy(Copy(c), Copy(0), TableBytes());
}

bool ImxBootSkipBase::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    for (auto* map : m_dwBlockMap)
        for (std::uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = kNoBlock;
    // The data area and the reserve by the skip rule (error 40 when a lane
    // runs past the device), the boot blocks from the top.
    unsigned long physical[MAX_SOCKET_NUM];
    for (std::uint32_t k = 0; k < m_dev_blocks - m_blk_bad_max; ++k) {
        BBMgr_Skip::BlockNumTranslate(k, physical, 0);
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            m_dwBlockMap[lane][k] = static_cast<std::uint32_t>(physical[lane]);
    }
    for (std::uint32_t d = 1; d <= kBootBlocks; ++d)
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            m_dwBlockMap[lane][m_dev_blocks - d] =
                GoodBlockFromTop(m_bad_blk_list[lane], ListedInList(lane), m_dev_blocks, d);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) PatchLaneTable(lane, Copy(1 + lane));
    return false;
}

void ImxBootSkipBase::PatchCommonFields(int lane, std::uint8_t* copy) const
{
    PutLe32(copy + FieldAt(kFirstBlockOffset), MapEntry(lane, ReserveStart()));
    PutLe32(copy + FieldAt(kBadCountOffset), ListedInList(lane));
    for (std::uint32_t i = 0; i < kRecords; ++i)
        if (m_records[i].use != kRecordUnused)
            PutLe32(copy + FieldAt(RecordOffset(i, kRecordBlockField)), MapEntry(lane, m_records[i].block));
}

int ImxBootSkipBase::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& window)
{
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block + kBootBlocks >= m_dev_blocks && block < m_dev_blocks && page < m_layout.tablePages && m_work_area) {
        mode = DATA_MODE_PER_SOCKET;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) data[lane] = Copy(1 + lane) + page * m_page_sz_bytes;
    }
    return r;
}

unsigned char* ImxBootSkipBase::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                                ImagePageInfo& window)
{
    // A block without a physical block (the reserve above the skip area)
    // is not read: its address would wrap round to another block.
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if (MapEntry(lane, static_cast<std::uint32_t>(block)) == kNoBlock) {
            dest = nullptr;
            return nullptr;
        }
    return BBMgr_Skip::PageDataGetRead(block, page, dest, window);
}
