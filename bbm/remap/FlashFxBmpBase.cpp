#include "FlashFxBmpBase.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ExcErrorMsg.h"
#include "FlashFxCommon.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

namespace {

// BMP page byte offsets.
constexpr unsigned kSignature = 0;
constexpr unsigned kUserBlocks = 8;
constexpr unsigned kSizeCode = 12;
constexpr unsigned kCopyFlag = 14;
constexpr unsigned kUserBlocksAgain = 16;
constexpr unsigned kSizeCodeAgain = 20;
constexpr unsigned kPageSizeField = 22;
constexpr unsigned kFiller1 = 24;
constexpr unsigned kReserved = 26;
constexpr unsigned kReservedAgain = 28;
constexpr unsigned kFiller2 = 30;
constexpr unsigned kMapStart = 32;
constexpr unsigned char kSignatureBytes[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

constexpr int kOddParity = 1;
constexpr int kSpecialEntries = 9;

// Main-area bytes per block: 15 for 0x8000 ... 21 for 0x200000, any other
// size as itself.
std::uint32_t BlockSizeCode(std::uint32_t bytes)
{
    for (std::uint32_t code = 15; code <= 21; ++code)
        if (bytes == (1u << code)) return code;
    return bytes;
}

unsigned OnesBesides(std::uint32_t field, int position) { return __builtin_popcount(field & ~(1u << position)); }

}  // namespace

FlashFxBmpBase::FlashFxBmpBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset, const char* src)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_src(src),
      m_top_block(static_cast<std::uint32_t>(dev_blocks) - 1)
{
}

FlashFxBmpBase::~FlashFxBmpBase()
{
    if (m_special) m_flashapi_p->MemFree(m_special);
}

void FlashFxBmpBase::Log(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    flashfx::PostLine(m_flashapi_p, fmt, ap);
    va_end(ap);
}

void FlashFxBmpBase::Fail(int code, int line, const char* text) const
{
    m_flashapi_p->ExceptionThrow(code, line, m_src, text);
    Raise(code, line, text);
}

void FlashFxBmpBase::InsertParityBit(unsigned short& field, int type, int position)
{
    if (position < 0 || position > 15) Fail(553, __LINE__, "parity bit location invalid");
    const bool set = (type == kOddParity) == (OnesBesides(field, position) % 2 == 0);
    field = static_cast<unsigned short>((field & ~(1u << position)) | (set ? 1u << position : 0u));
}

void FlashFxBmpBase::InsertParityBit(unsigned long& field, int type, int position)
{
    if (position < 0 || position > 31) Fail(553, __LINE__, "parity bit location invalid");
    const auto value = static_cast<std::uint32_t>(field);
    const bool set = (type == kOddParity) == (OnesBesides(value, position) % 2 == 0);
    field = (value & ~(1u << position)) | (set ? 1u << position : 0u);
}

void FlashFxBmpBase::InitializeStandard()
{
    m_blk_bad_max = m_dev_blocks * 24 / 1024;
    BadBlockMgr::Initialize();
    SetUpAreas();
    SelectBmpBlocks();
    OfferSpecialMark();
    LogMaxUserData();
}

void FlashFxBmpBase::SetUpAreas()
{
    for (auto& n : m_bad_blk_listed) n = 0;
    m_map_entries = m_mainarea_sz_bytes > kMapStart ? (m_mainarea_sz_bytes - kMapStart) / 4 : 0;
    m_store.assign((2 * MAX_SOCKET_NUM + 1) * static_cast<std::size_t>(m_page_sz_bytes), 0xFF);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) RefillLane(lane);
    m_rba_start = m_dev_blocks - m_blk_bad_max;
    m_rba_count = m_blk_bad_max;
    if (m_img_blocks > m_dev_blocks) Fail(553, __LINE__, "Image blks exceed device blks");
    // Every count below would wrap: the user area, the BMP pair search over
    // R - 2 blocks, the map entries of the reserved area.
    if (m_img_blocks < m_rba_count) Fail(553, __LINE__, "Image blks below reserved blks");
    if (m_rba_count < 3) Fail(553, __LINE__, "Reserved blks too few for the BMP blocks");
    if (m_rba_count > m_map_entries) Fail(553, __LINE__, "Reserved blks exceed the block map");
    m_uba_size = m_img_blocks - m_rba_count;
}

void FlashFxBmpBase::SelectBmpBlocks()
{
    m_flashapi_p->BlockSelectSet(1, m_uba_size, 1);
    m_flashapi_p->BlockSelectSet(1, m_uba_size + 1, 1);
    m_flashapi_p->BlockSelectCommit();
}

void FlashFxBmpBase::OfferSpecialMark()
{
    if (m_dev_word_size != 2 || m_special) return;
    m_special = specialmark::Allocate(m_flashapi_p, kSpecialEntries);
    if (!m_special) Fail(553, __LINE__, "No enough memory allocated");
    // The low byte of spare words 0 and 2, both by AND.
    m_special[0] = specialmark::kLowByte;
    m_special[2] = specialmark::kLowByte;
    m_special[6] = specialmark::kEnd;
}

void FlashFxBmpBase::LogMaxUserData()
{
    const unsigned long long words = m_page_size + (m_prog_spare_area ? m_spare_size : 0);
    Log("Max user data size = %llu bytes", words * m_dev_word_size * m_uba_size * m_pages_per_blk);
}

std::uint32_t* FlashFxBmpBase::TakeMap()
{
    auto* map = static_cast<std::uint32_t*>(m_flashapi_p->MemAlloc(m_map_entries * 4));
    if (!map) Fail(553, __LINE__, "Malloc is not successful.");
    return map;
}

void FlashFxBmpBase::GiveMap(std::uint32_t*& map) { SchemeHostFree(m_flashapi_p, map); }

void FlashFxBmpBase::RefillLane(int lane)
{
    for (int copy = 0; copy < 2; ++copy) std::memset(Page(lane, copy), 0x50 + 2 * lane + copy, m_page_sz_bytes);
}

bool FlashFxBmpBase::LaneToBuild(int lane, std::uint32_t* map, unsigned active)
{
    RefillLane(lane);
    for (std::uint32_t k = 0; k < m_map_entries; ++k) map[k] = kMapFree;
    if (active & (1u << lane)) return true;
    ParkLane(lane);
    return false;
}

bool FlashFxBmpBase::LaneDoesNotFit(int lane, std::uint32_t listed, bool& noneLeft)
{
    char text[96];
    if (listed > m_blk_bad_max || listed > m_rba_count - 2)
        std::snprintf(text, sizeof text, "Reserved block array too small, need:%lu blocks on DUT%d \n",
                      static_cast<unsigned long>(listed), lane + 1);
    else if (listed > m_map_entries - 2)
        std::snprintf(text, sizeof text, "Map table is too small for %lu blocks on DUT%d \n",
                      static_cast<unsigned long>(listed), lane + 1);
    else
        return false;
    if (ReportLane(lane, text)) noneLeft = true;
    ParkLane(lane);
    return true;
}

bool FlashFxBmpBase::FailNoBmpPair(int lane)
{
    char text[96];
    std::snprintf(text, sizeof text, "No two adjacent good blocks for the BMP in the reserved area on DUT%d \n",
                  lane + 1);
    const bool noneLeft = ReportLane(lane, text);
    ParkLane(lane);
    return noneLeft;
}

void FlashFxBmpBase::ParkLane(int lane)
{
    m_lower_bmp[lane] = m_top_block - 1;
    // Never programmed, but handed out with the others: erased bytes.
    for (int copy = 0; copy < 2; ++copy) std::memset(Page(lane, copy), 0xFF, m_page_sz_bytes);
    const std::uint32_t n = ListedInList(lane);
    for (std::uint32_t k = 0; k < n; ++k) m_bad_blk_list[lane][k].repl_blk = m_bad_blk_list[lane][k].bad_blk;
}

FlashFxBmpBase::Header FlashFxBmpBase::StandardHeader() const
{
    return {m_dev_blocks - m_rba_count, BlockSizeCode(m_mainarea_words * m_pages_per_blk * m_dev_word_size),
            m_rba_count};
}

void FlashFxBmpBase::WritePages(int lane, const std::uint32_t* map, const Header& h)
{
    unsigned long blocks = h.userBlocks;
    InsertParityBit(blocks, kOddParity, 31);
    unsigned long size = h.sizeField;
    InsertParityBit(size, kOddParity, 15);
    unsigned short reserved = static_cast<unsigned short>(h.reserved);
    InsertParityBit(reserved, kOddParity, 15);
    for (int copy = 0; copy < 2; ++copy) {
        unsigned char* p = Page(lane, copy);
        std::memcpy(p + kSignature, kSignatureBytes, sizeof kSignatureBytes);
        PutLe32(p + kUserBlocks, static_cast<std::uint32_t>(blocks));
        PutLe16(p + kSizeCode, static_cast<std::uint32_t>(size));
        PutLe16(p + kCopyFlag, copy == 0 ? 0x0000 : 0xFFFF);
        PutLe32(p + kUserBlocksAgain, static_cast<std::uint32_t>(blocks));
        PutLe16(p + kSizeCodeAgain, static_cast<std::uint32_t>(size));
        PutLe16(p + kPageSizeField, m_mainarea_sz_bytes <= 512 ? 512 : 2048);
        PutLe16(p + kFiller1, 0xFFFF);
        PutLe16(p + kReserved, reserved);
        PutLe16(p + kReservedAgain, reserved);
        PutLe16(p + kFiller2, 0xFFFF);
        for (std::uint32_t k = 0; k < m_map_entries; ++k) PutLe32(p + kMapStart + 4 * k, map[k]);
        std::memset(p + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
        BBMgr_SwapEndian(p, m_page_sz_bytes, nullptr, 0);
    }
}

bool FlashFxBmpBase::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
}

void FlashFxBmpBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (IsBmpBlock(logical)) {
            physical[lane] = m_lower_bmp[lane] + (logical - m_uba_size);
            continue;
        }
        std::uint32_t repl = 0;
        physical[lane] = ListedReplacement(m_bad_blk_list[lane], ListedInList(lane), logical, &repl) ? repl : logical;
    }
}

unsigned long FlashFxBmpBase::NumWordsProgPerPageGet(unsigned long block, unsigned long)
{
    return m_page_size + (m_prog_spare_area || IsBmpBlock(block) ? m_spare_size : 0);
}

unsigned long FlashFxBmpBase::NumWordsReadPerPageGet(unsigned long, unsigned long)
{
    return m_page_size + (m_prog_spare_area ? m_spare_size : 0);
}

int FlashFxBmpBase::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    if (block < m_uba_size) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page >= m_pages_per_blk) Fail(40, __LINE__, nullptr);
    if (page != 0) {
        mode = DATA_MODE_SHARED;
        data[0] = Blank();
        return 0;
    }
    const unsigned long copy = block - m_uba_size;
    if (copy >= 2) ExcErrorMsg(32, __LINE__, m_src, "assert failed: bmp_copy<2 && bmp_copy>=0");
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) data[lane] = Page(lane, static_cast<int>(copy));
    return 0;
}

bool FlashFxBmpBase::TopDownMap(int lane, std::uint32_t* map, std::uint32_t firstReplaced, bool relative,
                                std::uint32_t& lowest)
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
    std::uint32_t skipped = 0, j = 0;
    for (std::uint32_t i = 0; i < n && list[i].bad_blk <= m_rba_start; ++i) {
        if (list[i].bad_blk < firstReplaced) continue;
        const auto candidate = [&] { return static_cast<std::int64_t>(top) - used - j - skipped; };
        for (std::uint32_t e = n; e-- > 0;)
            if (list[e].bad_blk == candidate()) {
                put(k++, kMapBad);
                ++skipped;
            }
        // Below the reserved area it would take an image block's place.
        if (candidate() < m_rba_start) return false;
        list[i].repl_blk = static_cast<std::uint32_t>(candidate());
        lowest = list[i].repl_blk;
        if (list[i].bad_blk < m_rba_start) put(k++, relative ? RelativeEntry(list[i].bad_blk - firstReplaced)
                                                            : kMapReplaces + list[i].bad_blk);
        ++j;
    }
    return true;
}

std::uint32_t FlashFxBmpBase::RelativeEntry(std::uint32_t block)
{
    unsigned long v = block;
    InsertParityBit(v, kOddParity, 31);
    return static_cast<std::uint32_t>(v);
}

bool FlashFxBmpBase::FailReservedOverrun(int lane, std::uint32_t lowest)
{
    char text[96];
    std::snprintf(text, sizeof text, "Reserved block array too small, need:%lu blocks on DUT%d \n",
                  static_cast<unsigned long>(m_top_block - lowest + 2), lane + 1);
    const bool noneLeft = ReportLane(lane, text);
    ParkLane(lane);
    return noneLeft;
}
