#include "Pratterly2SchemeBase.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "PageBytes.h"
#include "Pratterly2Parity.h"
#include "SchemeHostMem.h"
#include "ose.h"

using namespace pratterly2;

namespace {

constexpr char kSignature[] = "Pratterly2";
static_assert(sizeof kSignature - 1 == Pratterly2SchemeBase::kSignatureBytes);

constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;
constexpr std::uint32_t kLanes = BadBlockMgr::MAX_SOCKET_NUM;

// Reason passed with a socket the layout fails.
constexpr std::uint64_t kFailValue = 1;

}  // namespace

Pratterly2SchemeBase::Pratterly2SchemeBase(const Layout& layout, std::uint32_t languages, unsigned long dev_blocks,
                                           unsigned long img_blocks, unsigned long pages_per_blk,
                                           unsigned long blk_bad_max, unsigned long page_size,
                                           unsigned long spare_size, FlashProgAPI* flashapi_p,
                                           unsigned char dev_word_bits, unsigned long die_start_addr,
                                           unsigned long die_img_start_addr, unsigned long die_end_addr,
                                           unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                           unsigned long bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                 dev_max_img_size, bb_mark_offset),
      m_languages(languages),
      m_layout(layout)
{
}

Pratterly2SchemeBase::~Pratterly2SchemeBase()
{
    dbgprintf(m_layout.dtorLine);
    for (auto*& page : m_managment) SchemeHostFree(m_flashapi_p, page);
}

std::uint32_t Pratterly2SchemeBase::IndexOffset(std::uint32_t index)
{
    if (index < kLanguageIndex) return kSignatureBytes + 4 * index;
    if (index < kBadListIndex) return kHalfBytes + 4 * (index - kLanguageIndex);
    return kBadListAt + 4 * (index - kBadListIndex);
}

std::uint32_t Pratterly2SchemeBase::BlockAddress(std::uint64_t block) const
{
    // Check() keeps every address up to the device's end inside 32 bits.
    return static_cast<std::uint32_t>(block * m_pages_per_blk * m_mainarea_sz_bytes);
}

std::uint64_t Pratterly2SchemeBase::ImageBlockBytes() const
{
    return std::uint64_t{m_pages_per_blk} * m_page_sz_bytes;
}

LaneMapper Pratterly2SchemeBase::Mapper(int lane) const
{
    return LaneMapper(m_layout, m_dev_blocks, m_languages, m_bad_blk_list[lane],
                      m_bad_blk_list[lane] ? ListedInList(lane) : 0);
}

std::uint64_t Pratterly2SchemeBase::Search_Valid_Block(int lane, std::uint64_t start) const
{
    return Mapper(lane).FirstGood(start);
}

std::uint64_t Pratterly2SchemeBase::Assign_Dynamic_Region(int lane, std::uint64_t start, std::uint32_t count) const
{
    return Mapper(lane).GoodRun(start, count);
}

std::uint32_t Pratterly2SchemeBase::tools_calculate_ecc(const std::uint8_t* data, std::uint32_t length)
{
    return codes::Pratterly2Parity(std::span<const std::uint8_t>(data, length));
}

void Pratterly2SchemeBase::Store_Address_Into_Managment_Block(int lane, std::uint32_t index, std::uint32_t block)
{
    PutBe32(m_managment[lane] + IndexOffset(index), BlockAddress(block));
}

void Pratterly2SchemeBase::Store_ECC_Into_Managment_Block(int lane, int which, std::uint32_t code)
{
    PutBe32(m_managment[lane] + (which == 0 ? kCode0At : kCode1At), code);
}

void Pratterly2SchemeBase::Check() const
{
    const char* src = m_layout.src;
    if (!m_layout.Fits(m_dev_blocks, m_languages))
        m_flashapi_p->ExceptionThrow(553, __LINE__, src, "Device too small for the Pratterly2 layout");
    // The whole bad list must fit the management page's main area.
    const std::uint64_t listEnd = kBadListAt + 4 * (std::uint64_t{m_blk_bad_max} + 1);
    if (m_mainarea_sz_bytes < listEnd)
        m_flashapi_p->ExceptionThrow(553, __LINE__, src, "Page too small for the Pratterly2 management page");
    // The page names the device's end (0x33) and every block by a 32-bit
    // byte address.
    if (std::uint64_t{m_dev_blocks} * m_pages_per_blk * m_mainarea_sz_bytes > 0xFFFFFFFFull)
        m_flashapi_p->ExceptionThrow(553, __LINE__, src, "Device too large for 32-bit Pratterly2 addresses");
}

void Pratterly2SchemeBase::Initialize()
{
    BBMgr_Skip::Initialize();
    Check();
    for (auto*& page : m_managment)
        if (!page)
            page = static_cast<std::uint8_t*>(SchemeHostAlloc(m_flashapi_p, m_page_sz_bytes, m_layout.src, __LINE__));

    unsigned char* ws = nullptr;
    const unsigned long room = m_flashapi_p->WorkSpaceGet(&ws);
    if (!ws || room / ImageBlockBytes() < m_layout.WorkSlots(m_languages))
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_layout.src, "Work Space not large enough for the Pratterly2 tables");
    m_work_area = ws;
    ReadTables();

    m_flashapi_p->BlockSelectSet(1, kManagementBlock1, 1);
    m_flashapi_p->BlockSelectCommit();
    // The layout of devices without bad blocks until the first detection.
    for (std::uint32_t lane = 0; lane < kLanes; ++lane) m_map[lane] = Mapper(static_cast<int>(lane)).Search();
}

void Pratterly2SchemeBase::FixedEntries(int lane)
{
    std::uint8_t* page = m_managment[lane];
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, kSignature, kSignatureBytes);
    Store_Address_Into_Managment_Block(lane, 1, kManagementBlock1);
    // Index 0 and the small regions come first, then each skip area's start
    // (and its first good block), then the final area and the device end.
    std::uint32_t index = 2;
    for (const SmallRegion& r : m_layout.small) index += 1 + r.endEntries;
    for (const SkipArea& a : m_layout.areas) {
        Store_Address_Into_Managment_Block(lane, index++, a.start);
        if (a.firstGoodEntry) ++index;
    }
    if (m_layout.finalBlocks) {
        Store_Address_Into_Managment_Block(lane, index++, m_dev_blocks - m_layout.finalBlocks);
        Store_Address_Into_Managment_Block(lane, index, m_dev_blocks);
    }
}

void Pratterly2SchemeBase::DynamicEntries(int lane, const LaneMap& m)
{
    std::uint8_t* page = m_managment[lane];
    Store_Address_Into_Managment_Block(lane, 0, m.first1);
    std::uint32_t index = 2;
    for (std::size_t i = 0; i < m_layout.small.size(); ++i) {
        const std::uint32_t start = m.smallStart[i];
        Store_Address_Into_Managment_Block(lane, index++, start);
        for (std::uint32_t e = 0; e < m_layout.small[i].endEntries; ++e)
            Store_Address_Into_Managment_Block(lane, index++, start + m_layout.small[i].blocks);
    }
    for (std::size_t i = 0; i < m_layout.areas.size(); ++i) {
        ++index;
        if (m_layout.areas[i].firstGoodEntry) Store_Address_Into_Managment_Block(lane, index++, m.areaGood[i]);
    }
    // Each code is taken while its own field still reads FF FF FF FF.
    PutBe32(page + kCode0At, kNoAddress);
    Store_ECC_Into_Managment_Block(lane, 0, tools_calculate_ecc(page, kHalfBytes));

    const std::uint32_t r0 = LanguageStart();
    for (std::uint32_t k = 0; k < m_languages; ++k) {
        const std::uint32_t r = r0 + kLanguageBlocks * k;
        const std::uint32_t at = kLanguageIndex + kEntriesPerLanguage * k;
        Store_Address_Into_Managment_Block(lane, at, m.a[k]);
        Store_Address_Into_Managment_Block(lane, at + 1, m.b[k]);
        Store_Address_Into_Managment_Block(lane, at + 2, r + kLanguageRunPart);
        Store_Address_Into_Managment_Block(lane, at + 3, m.c[k]);
        Store_Address_Into_Managment_Block(lane, at + 4, m.d[k]);
        Store_Address_Into_Managment_Block(lane, at + 5, r + kLanguageBlocks);
    }
    PutBe32(page + kCode1At, kNoAddress);
    Store_ECC_Into_Managment_Block(lane, 1, tools_calculate_ecc(page + kHalfBytes, kHalfBytes));

    const std::uint32_t listed = m_bad_blk_list[lane] ? ListedInList(lane) : 0;
    for (std::uint32_t j = 0; j < listed; ++j)
        Store_Address_Into_Managment_Block(lane, kBadListIndex + j, m_bad_blk_list[lane][j].bad_blk);
}

void Pratterly2SchemeBase::NewDevicesNotify()
{
    BBMgr_Skip::NewDevicesNotify();
    for (std::uint32_t lane = 0; lane < kLanes; ++lane)
        if (m_managment[lane]) FixedEntries(static_cast<int>(lane));
    if (m_work_area) RefreshCopies();
}

bool Pratterly2SchemeBase::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    const unsigned active = ActiveLaneMask();
    for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
        const int l = static_cast<int>(lane);
        m_map[lane] = Mapper(l).Search();
        // The page is rebuilt whole, so a second detection gives the same bytes.
        FixedEntries(l);
        DynamicEntries(l, m_map[lane]);
        if (!m_map[lane].fault || !(active & (1u << lane))) continue;
        char text[96];
        std::snprintf(text, sizeof text, "Pratterly2 region from block %lu does not fit on Skt%d",
                      static_cast<unsigned long>(m_map[lane].faultFrom), static_cast<int>(SocketNumChange(lane + 1)));
        if (ReportLane(l, text)) return true;
    }
    RefreshCopies();
    MoveTables();
    return false;
}

void Pratterly2SchemeBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, m_layout.src, nullptr);
    for (std::uint32_t lane = 0; lane < kLanes; ++lane)
        physical[lane] = Mapper(static_cast<int>(lane)).Translate(m_map[lane], static_cast<std::uint32_t>(logical)).physical;
}

std::uint32_t Pratterly2SchemeBase::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t Pratterly2SchemeBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

int Pratterly2SchemeBase::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                      unsigned char** data, ImagePageInfo& window)
{
    int r = 0;
    const bool managment = page == 0 && (block == kManagementBlock0 || block == kManagementBlock1);
    if (managment && m_managment[0]) {
        mode = DATA_MODE_PER_SOCKET;
        for (std::uint32_t lane = 0; lane < kLanes; ++lane) data[lane] = m_managment[lane];
    } else if (m_work_area && block < m_dev_blocks && page < m_pages_per_blk &&
               CopyOf(-1, static_cast<std::uint32_t>(block))) {
        mode = DATA_MODE_PER_SOCKET;
        const std::uint64_t p = std::uint64_t{page} * m_page_sz_bytes;
        for (std::uint32_t lane = 0; lane < kLanes; ++lane)
            data[lane] = CopyOf(static_cast<int>(lane), static_cast<std::uint32_t>(block)) + p;
    } else {
        r = BBMgr_Skip::PageDataGet(block, page, mode, data, window);
    }
    KeepToOwnedBlocks(block, page, mode, data);
    return r;
}

void Pratterly2SchemeBase::KeepToOwnedBlocks(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                             unsigned char** data)
{
    if (block >= m_dev_blocks) return;
    const unsigned active = ActiveLaneMask();
    const std::size_t bytes = static_cast<std::size_t>(NumWordsProgPerPageGet(block, page)) * m_dev_word_size;
    for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
        const Translation t = Mapper(static_cast<int>(lane)).Translate(m_map[lane], static_cast<std::uint32_t>(block));
        if (t.owns) continue;
        if (mode == DATA_MODE_SHARED) {
            for (std::uint32_t i = 1; i < kLanes; ++i) data[i] = data[0];
            mode = DATA_MODE_PER_SOCKET;
        }
        const unsigned char* bytesOf = data[lane];
        data[lane] = nullptr;
        if (!bytesOf || !(active & (1u << lane))) continue;
        bool erased = true;
        for (std::size_t i = 0; i < bytes && erased; ++i) erased = bytesOf[i] == 0xFF;
        if (erased) continue;   // an erased page needs no programming
        // Another logical block (or a bad one) holds this block: its data
        // has no place on this device.
        char text[112];
        std::snprintf(text, sizeof text, "Pratterly2 logical block %lu has no block of its own on Skt%d",
                      block, static_cast<int>(SocketNumChange(lane + 1)));
        m_flashapi_p->EvtLogPost(text);
        m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << lane),
                                    (std::uint64_t{block} << 12) | page, kFailValue);
    }
}
