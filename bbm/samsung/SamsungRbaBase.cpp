#include "SamsungRbaBase.h"

#include <cstdio>
#include <cstring>

#include "PcbPages.h"
#include "ose.h"

namespace {
const char* const kUnlockedStart = "Unlocked area: Start block";
}  // namespace

SamsungRbaBase::SamsungRbaBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset, const char* src, Layout layout)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_src(src),
      m_layout(layout)
{
}

void SamsungRbaBase::Log(const char* fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    m_flashapi_p->EvtLogPost(text);
}

void SamsungRbaBase::Fail(int code, int line, const char* text) const
{
    m_flashapi_p->ExceptionThrow(code, line, m_src, text);
    Raise(code, line, text);
}

void SamsungRbaBase::ReadListSettings()
{
    unsigned long value = 0;
    SFValueGetPrivate(kUnlockedStart, &value, __LINE__, m_src);
    m_UnlockedAreaStartBlk = static_cast<std::uint32_t>(value);
    SFValueGetPrivate(m_spec_func_RBA_size, &value, __LINE__, m_src);
    // Fewer RBA blocks than PCB slots would wrap the list size.
    if (value < Slots() || value > m_dev_blocks) {
        char text[96];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", m_spec_func_RBA_size);
        Fail(553, __LINE__, text);
    }
    m_blk_bad_max = static_cast<std::uint32_t>(value) - Slots();
    BadBlockMgr::Initialize();
}

void SamsungRbaBase::ReadAreaSettings()
{
    unsigned long value = 0;
    SFValueGetPrivate(m_spec_func_RBA_start, &value, __LINE__, m_src);
    m_usRBAStartNo = static_cast<std::uint32_t>(value);
    SFValueGetPrivate(m_spec_func_RBA_size, &value, __LINE__, m_src);
    m_usRBABlkAmount = static_cast<std::uint32_t>(value);
    Log("m_usRBAStartNo=%lu, m_usRBABlkAmount=%lu", static_cast<unsigned long>(m_usRBAStartNo),
        static_cast<unsigned long>(m_usRBABlkAmount));
    SFValueGetPrivate(m_spec_func_UBA_start, &value, __LINE__, m_src);
    m_usUBAStartNo = static_cast<std::uint32_t>(value);
    Log("m_usUBAStartNo=%lu", static_cast<unsigned long>(m_usUBAStartNo));
}

void SamsungRbaBase::LogUnlockedStart()
{
    Log("m_UnlockedAreaStartBlk=%lu", static_cast<unsigned long>(m_UnlockedAreaStartBlk));
}

void SamsungRbaBase::CheckAreasAndCountData()
{
    const std::uint64_t rbaEnd = static_cast<std::uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
    if (m_img_blocks > m_dev_blocks) Fail(553, __LINE__, "Image blks exceed device blks");
    if (m_usUBAStartNo >= m_dev_blocks) Fail(553, __LINE__, "UBA area exceeds device size.");
    if (rbaEnd > m_dev_blocks) Fail(553, __LINE__, "RBA area exceeds device size.");
    if (rbaEnd != m_dev_blocks) Fail(553, __LINE__, "RBA area is not at the end of the device");
    if (m_usRBAStartNo <= m_usUBAStartNo && m_usUBAStartNo <= rbaEnd)
        Fail(553, __LINE__, "UBA start block is in RBA area.");
    if (m_UnlockedAreaStartBlk < m_usUBAStartNo) Fail(553, __LINE__, "Start of second partition is below UBA start");
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        Fail(553, __LINE__, "Start of second partition overlaps with RBA area");
    // A smaller image would wrap the data-block count and with it every
    // block count and PCB block number.
    if (static_cast<std::uint64_t>(m_usUBAStartNo) + m_usRBABlkAmount > m_img_blocks)
        Fail(553, __LINE__, "Image blks below UBA start plus RBA blks");
    m_data_blocks = m_img_blocks - m_usUBAStartNo - m_usRBABlkAmount;
}

void SamsungRbaBase::SelectPcbBlocks()
{
    for (unsigned k = 0; k < Slots(); ++k) {
        m_flashapi_p->BlockSelectSet(1, m_data_blocks + k, 1);
        m_flashapi_p->BlockSelectSet(0, m_data_blocks + k, 1);
    }
    m_flashapi_p->BlockSelectCommit();
}

bool SamsungRbaBase::InList(int lane, std::uint32_t block) const
{
    const std::uint32_t n = ListedInList(lane);
    for (std::uint32_t k = 0; k < n; ++k)
        if (m_bad_blk_list[lane][k].bad_blk == block) return true;
    return false;
}

bool SamsungRbaBase::CalculateLanes(bool trace)
{
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t n = m_bad_blk_listed[lane];
        if (n > m_blk_bad_max) {
            char text[96];
            std::snprintf(text, sizeof text, "Reserved block array too small, need:%lu blocks on DUT%d \n",
                          static_cast<unsigned long>(n), lane + 1);
            if (ReportLane(lane, text)) noneLeft = true;
            continue;
        }
        // Cursors kept wide and inside the device: a run that leaves it has
        // met the other one.
        std::int64_t down = static_cast<std::int64_t>(m_dev_blocks) - 1;
        std::int64_t up = m_usRBAStartNo;
        auto stepDown = [&] {
            while (down >= 0 && InList(lane, static_cast<std::uint32_t>(down))) --down;
            if (down < 0) Fail(552, __LINE__, "RBA table overflow");
        };
        auto stepUp = [&] {
            while (up < m_dev_blocks && InList(lane, static_cast<std::uint32_t>(up))) ++up;
            if (up >= m_dev_blocks) Fail(552, __LINE__, "RBA table overflow");
        };
        for (unsigned k = 0; k < m_layout.downSlots; ++k) {
            stepDown();
            m_slot[m_layout.upSlots + k][lane] = static_cast<std::uint32_t>(down--);
        }
        for (unsigned k = 0; k < m_layout.upSlots; ++k) {
            stepUp();
            m_slot[k][lane] = static_cast<std::uint32_t>(up++);
        }
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t k = 0; k < listed; ++k) {
            BB_LIST_ENTRY& e = m_bad_blk_list[lane][k];
            if (e.bad_blk < m_layout.lockedFloor) continue;
            if (e.bad_blk < m_UnlockedAreaStartBlk) {
                stepDown();
                e.repl_blk = static_cast<std::uint32_t>(down--);
            } else if (e.bad_blk < m_usRBAStartNo) {
                stepUp();
                e.repl_blk = static_cast<std::uint32_t>(up++);
            } else {
                e.repl_blk = e.bad_blk;
            }
        }
        // The last block taken from below reached the last one taken from
        // above (the innermost slots included).
        if (up - 1 >= down + 1) Fail(552, __LINE__, "RBA table overflow");
        if (trace)
            dbgprintf(" m_first_UPCB_blk[%d] = %lu m_first_LPCB_blk[%d] = %lu\n", lane,
                      static_cast<unsigned long>(m_slot[2][lane]), lane,
                      static_cast<unsigned long>(m_slot[m_layout.upSlots][lane]));
    }
    return noneLeft;
}

bool SamsungRbaBase::FailMapTooSmall(int lane, std::uint32_t listed)
{
    char text[96];
    std::snprintf(text, sizeof text, "Map table is too small for %lu blocks on DUT%d \n",
                  static_cast<unsigned long>(listed), lane + 1);
    return ReportLane(lane, text);
}

void SamsungRbaBase::TranslateData(unsigned long logical, unsigned long* physical)
{
    std::uint64_t p = static_cast<std::uint64_t>(logical) + m_usUBAStartNo;
    if (m_usUBAStartNo <= m_usRBAStartNo && m_usRBAStartNo <= p) p += m_usRBABlkAmount;
    if (p >= m_dev_blocks) Fail(553, __LINE__, "effective block number exceeds device size");
    Replaced(p, physical);
}

void SamsungRbaBase::Replaced(std::uint64_t p, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        physical[lane] = static_cast<unsigned long>(p);
        const std::uint32_t n = ListedInList(lane);
        for (std::uint32_t k = 0; k < n; ++k)
            if (m_bad_blk_list[lane][k].bad_blk == p) {
                physical[lane] = m_bad_blk_list[lane][k].repl_blk;
                break;
            }
    }
}

void SamsungRbaBase::TranslateSlot(unsigned long r, unsigned long* physical)
{
    if (r >= Slots()) Fail(40, __LINE__, nullptr);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = m_slot[r][lane];
}

void SamsungRbaBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    TranslateDataOrSlot(logical, physical);
}

bool SamsungRbaBase::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return PCBBufferGenerate();
}

void SamsungRbaBase::TranslateDataOrSlot(unsigned long logical, unsigned long* physical)
{
    if (logical > NumBlocksProgGet()) Fail(40, __LINE__, nullptr);
    if (logical < m_data_blocks) return TranslateData(logical, physical);
    TranslateSlot(logical - m_data_blocks, physical);
}

unsigned long SamsungRbaBase::NumWordsProgPerPageGet(unsigned long block, unsigned long)
{
    return m_page_size + (m_prog_spare_area || block >= m_data_blocks ? m_spare_size : 0);
}

unsigned long SamsungRbaBase::NumWordsReadPerPageGet(unsigned long, unsigned long)
{
    return m_page_size + (m_prog_spare_area == 1 ? m_spare_size : 0);
}

void SamsungRbaBase::AllocatePages(unsigned kinds, unsigned char* external)
{
    m_kinds = kinds;
    m_external = external;
    // The kinds (unless external) and the composition buffers per lane,
    // then the blank page.
    m_store.assign((static_cast<std::size_t>(StoreKinds() + 1) * MAX_SOCKET_NUM + 1) * m_page_sz_bytes, 0xFF);
    for (unsigned k = 0; k < kinds; ++k)
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) Refill(Image(k, lane));
}

void SamsungRbaBase::ComposeHeader(unsigned char* dst, const unsigned char* base, const unsigned char* header)
{
    if (base != dst) std::memcpy(dst, base, m_page_sz_bytes);
    pcb::CopySector(dst, 0, header);
    pcb::CopySector(dst, 1, header);
    pcb::CopyChunk(dst, m_mainarea_sz_bytes, 0, header);
    pcb::CopyChunk(dst, m_mainarea_sz_bytes, 1, header);
}

void SamsungRbaBase::ComposeMap(unsigned char* dst, const unsigned char* map)
{
    Refill(dst);
    pcb::CopySector(dst, 0, map);
    pcb::CopySector(dst, 1, map);
    std::memcpy(dst + 2 * pcb::kSectorBytes, map, sizeof pcb::kMapMagic);
    std::memcpy(dst + 3 * pcb::kSectorBytes, map, sizeof pcb::kMapMagic);
    for (unsigned j = 0; j < pcb::kSectors; ++j) pcb::CopyChunk(dst, m_mainarea_sz_bytes, j, map);
}

void SamsungRbaBase::Refill(unsigned char* page) { std::memset(page, 0xFF, m_page_sz_bytes); }

bool SamsungRbaBase::SwapWanted() { return m_dev_word_size == 2 && m_flashapi_p->SystemFlagGet(8) == 0; }

void SamsungRbaBase::SwapForBus(unsigned char* page)
{
    if (SwapWanted()) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
}

std::uint32_t SamsungRbaBase::SpareAddress(unsigned kind, const AddressedKinds& kinds) const
{
    const std::uint32_t rbaPage = m_usRBAStartNo * m_pages_per_blk;
    if (kind == kinds.ulock) return rbaPage;
    if (kind == kinds.lock) return (m_dev_blocks - 1) * m_pages_per_blk;
    if (kind == kinds.unlockedMap) return rbaPage + 2;
    return pcb::kNoAddress;
}

void SamsungRbaBase::WriteSmallPageSpare(unsigned kind, unsigned char* page, const AddressedKinds& kinds,
                                         unsigned bare)
{
    unsigned char* spare = Spare(page);
    std::memset(spare, 0xFF, m_spare_sz_bytes);
    if (m_dev_word_size == 2) return pcb::WriteBus16Spare(spare, m_spare_sz_bytes);
    if (kind == bare) return;
    pcb::WriteSmallSpare(spare, page, SpareAddress(kind, kinds));
}

void SamsungRbaBase::NotDefinedSpare()
{
    dbgprintf("m_page_size = %lu\n", static_cast<unsigned long>(m_page_size));
    Fail(552, __LINE__, "Not defined spare area.");
}

void SamsungRbaBase::UnderDevelopment() { Fail(552, __LINE__, "Under development."); }

void SamsungRbaBase::RequireSpareGeometry()
{
    switch (m_page_size) {
    case 512: return;
    case 1024:
    case 2048:
        // Four 512-byte sectors must fit the main area (not so for 1024
        // words on an 8-bit bus).
        if (m_mainarea_sz_bytes >= 2048) return;
        NotDefinedSpare();
    case 256: UnderDevelopment();
    default: NotDefinedSpare();
    }
}

void SamsungRbaBase::CheckPageRange(unsigned long block, unsigned long page)
{
    if (block > NumBlocksProgGet() || page >= m_pages_per_blk) Fail(40, __LINE__, nullptr);
}

void SamsungRbaBase::AllLanes(unsigned char** data, unsigned char* page)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) data[lane] = page;
}

int SamsungRbaBase::ServeSmallPcbPage(const SmallPcbPages& kinds, unsigned long page, DATA_MODE_E& mode,
                                      unsigned char** data)
{
    mode = DATA_MODE_PER_SOCKET;
    AllLanes(data, Blank());
    const bool bus8 = m_dev_word_size == 1;
    const unsigned kind = bus8 ? (page < 2 ? kinds.header : page < 4 ? kinds.second : kinds.map)
                               : (page == 0 ? kinds.header : page == 1 ? kinds.second : page < 4 ? kinds.map : kNoKind);
    if (kind == kNoKind) return 0;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (bus8) {
            data[lane] = Image(kind, lane);
            continue;
        }
        unsigned char* dst = Compose(lane);
        std::memcpy(dst, Image(kind, lane), m_page_sz_bytes);
        std::memcpy(dst + pcb::kSectorBytes, dst, pcb::kSectorBytes);
        data[lane] = dst;
    }
    return 0;
}
