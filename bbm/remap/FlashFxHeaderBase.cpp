#include "FlashFxHeaderBase.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>

#include "Crc.h"
#include "FlashFxCodes.h"
#include "FlashFxCommon.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "ose.h"

namespace {

// Header byte offsets.
constexpr unsigned kMagic = 0;
constexpr unsigned kSerial = 8;
constexpr unsigned kTwelve = 12;
constexpr unsigned kPagesPerBlock = 16;
constexpr unsigned kMainSizeCode = 18;
constexpr unsigned kZeroByte = 19;
constexpr unsigned kReservedShort = 20;
constexpr unsigned kZeroShort = 22;
constexpr unsigned kUserBlocks = 24;
constexpr unsigned kReservedLong = 28;
constexpr unsigned kOne = 32;
constexpr unsigned kRecordedBlock = 36;   // 24 bits
constexpr unsigned kZerosFrom = 39;
constexpr unsigned kCrc = 44;
constexpr unsigned kSlotBase = 44;   // slot k at 44 + 4k, k from 1
constexpr unsigned kFixedBytes = 48;
constexpr char kMagicText[8] = {'d', 'B', 'B', 'M', '5', '.', '0', '0'};
constexpr std::uint32_t kHeaderBlockFlag = 0x10000000u;
constexpr std::uint32_t kSlotBlockMask = 0x0FFFFFFFu;

// 1 for 2 bytes, one more per doubling: log2 of a power of two.
std::uint8_t MainSizeCode(std::uint32_t bytes)
{
    std::uint8_t code = 1;
    for (std::uint64_t v = 2; v < bytes; v *= 2) ++code;
    return code;
}

}  // namespace

FlashFxHeaderBase::FlashFxHeaderBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                     unsigned long die_start_addr, unsigned long die_img_start_addr,
                                     unsigned long die_end_addr, unsigned long die_img_end_addr,
                                     unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src,
                                     Style style)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_src(src),
      m_style(style)
{
    // Receiver and recorded block: the top two blocks, in the scheme's order.
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        m_HeaderPhyBlockNext[lane] = m_dev_blocks - (style.receiverOnTop ? 1 : 2);
        m_HeaderPhyBlock[lane] = m_dev_blocks - (style.receiverOnTop ? 2 : 1);
    }
}

void FlashFxHeaderBase::Log(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    flashfx::PostLine(m_flashapi_p, fmt, ap);
    va_end(ap);
}

void FlashFxHeaderBase::Fail(int code, int line, const char* text) const
{
    m_flashapi_p->ExceptionThrow(code, line, m_src, text);
    Raise(code, line, text);
}

void FlashFxHeaderBase::ReadSizes()
{
    std::uint32_t reserved = m_dev_blocks * m_style.reservedPer1024 / 1024;
    unsigned long value = 0;
    if (m_flashapi_p->SettingValueGet("BB: max allowed", &value) && value < m_dev_blocks)
        reserved = static_cast<std::uint32_t>(value);
    m_blk_bad_max = reserved;
    m_ReservedAreaBlocks = reserved + 2;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(m_blk_bad_max),
              static_cast<unsigned>(m_ReservedAreaBlocks));
    if (m_flashapi_p->SettingValueGet("Serial Number", &value)) m_serial = static_cast<std::uint32_t>(value);
    // Logical blocks past the device, or a header block before block 0,
    // would be sent beyond the device.
    if (m_img_blocks > m_dev_blocks) Fail(553, __LINE__, "Image blks exceed device blks");
    if (m_img_blocks < m_style.headerFromEnd) Fail(553, __LINE__, "Image blks too few for the header block");
}

void FlashFxHeaderBase::AllocateHeaders()
{
    m_header_size = kFixedBytes + 4 * m_ReservedAreaBlocks;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        m_header[lane].assign(m_header_size, 0xFF);
        m_page[lane].assign(m_page_sz_bytes, 0xFF);
    }
}

void FlashFxHeaderBase::LogAndSelect()
{
    const std::uint32_t n = m_dev_blocks, r = m_blk_bad_max, header = HeaderLogical();
    if (m_img_blocks < n)
        Log("WARNNING!!!!Only #%u blocks had been supported by the algo while this chips has #%u blocks, Please note "
            "the block#%uth within your data file have to be empty, otherwise this BBM CANNOT work properly!\n",
            static_cast<unsigned>(m_img_blocks), static_cast<unsigned>(n), static_cast<unsigned>(header));
    Log("Please note the blocks from #%u to #%u of data file will be truncated as this is bad block reserved area!\n",
        static_cast<unsigned>(n - r), static_cast<unsigned>(n - 1));
    for (std::uint32_t f = n; f-- > n - r;)
        if (f < m_img_blocks && f != header) m_flashapi_p->BlockSelectSet(1, f, 0);
    m_flashapi_p->BlockSelectSet(1, header, 1);
    m_flashapi_p->BlockSelectCommit();
    Log("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

bool FlashFxHeaderBase::SearchHeaderBlock(int lane, std::uint32_t from, std::uint32_t floor,
                                          std::uint32_t& block) const
{
    std::int64_t value = from;
    const std::uint32_t n = ListedInList(lane);
    for (;;) {
        bool matched = false;
        for (std::uint32_t k = 0; k < n; ++k)
            if (m_bad_blk_list[lane][k].bad_blk == value) {
                --value;
                matched = true;
            }
        if (!matched) break;
        if (value < floor) return false;
    }
    block = static_cast<std::uint32_t>(value);
    return true;
}

bool FlashFxHeaderBase::FailLane(int lane, const char* fmt, bool& noneLeft)
{
    char text[96];
    std::snprintf(text, sizeof text, fmt, lane);
    if (ReportLane(lane, text)) noneLeft = true;
    // No replacements for a lane out of the job.
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k) m_bad_blk_list[lane][k].repl_blk = m_bad_blk_list[lane][k].bad_blk;
    return false;
}

bool FlashFxHeaderBase::PlanLane(int lane, bool& noneLeft)
{
    const std::uint32_t n = m_dev_blocks, rbaStart = m_dev_blocks - m_blk_bad_max;
    // The first block searched must lie above the reserved area's first
    // block, the second may be that block.
    std::uint32_t& first = m_style.receiverOnTop ? m_HeaderPhyBlockNext[lane] : m_HeaderPhyBlock[lane];
    std::uint32_t& second = m_style.receiverOnTop ? m_HeaderPhyBlock[lane] : m_HeaderPhyBlockNext[lane];
    const char* firstText = m_style.receiverOnTop ? "FAILED to found m_HeaderPhyBlockNext at dut%d"
                                                  : "FAILED to found m_HeaderPhyBlock at dut%d";
    const char* secondText = m_style.receiverOnTop ? "FAILED to found m_HeaderPhyBlock at dut%d"
                                                   : "FAILED to found m_HeaderPhyBlockNext at dut%d";
    if (!SearchHeaderBlock(lane, n - 1, rbaStart + 1, first)) return FailLane(lane, firstText, noneLeft);
    if (!SearchHeaderBlock(lane, first - 1, rbaStart, second)) return FailLane(lane, secondText, noneLeft);
    std::int64_t candidate = n;
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k) {
        BB_LIST_ENTRY& e = m_bad_blk_list[lane][k];
        if (e.bad_blk > rbaStart) {
            e.repl_blk = e.bad_blk;
            continue;
        }
        --candidate;
        for (std::int64_t before = -1; before != candidate;) {
            before = candidate;
            if (candidate == first || candidate == second) --candidate;
            for (std::uint32_t j = listed; j-- > 0;)
                if (m_bad_blk_list[lane][j].bad_blk == candidate) --candidate;
        }
        // Below the reserved area it would take an image block's place.
        if (candidate < rbaStart)
            return FailLane(lane, "Reserved area too small for the bad blocks at dut%d", noneLeft);
        e.repl_blk = static_cast<std::uint32_t>(candidate);
    }
    return true;
}

bool FlashFxHeaderBase::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM && !noneLeft; ++lane) {
        if (!(active & (1u << lane))) continue;
        PlanLane(lane, noneLeft);
    }
    if (noneLeft) return true;
    return BMPBufferGenerate();
}

void FlashFxHeaderBase::BuildHeader(int lane)
{
    unsigned char* h = m_header[lane].data();
    const std::uint32_t n = m_dev_blocks;
    std::memset(h, 0xFF, m_header_size);
    std::memcpy(h + kMagic, kMagicText, sizeof kMagicText);
    PutLe32(h + kSerial, m_serial);
    PutLe32(h + kTwelve, 12);
    PutLe16(h + kPagesPerBlock, m_pages_per_blk);
    h[kMainSizeCode] = MainSizeCode(m_mainarea_sz_bytes);
    h[kZeroByte] = 0;
    PutLe16(h + kReservedShort, m_ReservedAreaBlocks);
    PutLe16(h + kZeroShort, 0);
    PutLe32(h + kUserBlocks, n - m_ReservedAreaBlocks);
    PutLe32(h + kReservedLong, m_ReservedAreaBlocks);
    PutLe32(h + kOne, 1);
    PutLe16(h + kRecordedBlock, m_HeaderPhyBlock[lane]);
    h[kRecordedBlock + 2] = static_cast<unsigned char>(m_HeaderPhyBlock[lane] >> 16);
    std::memset(h + kZerosFrom, 0, kCrc + 4 - kZerosFrom);
    auto slot = [&](std::uint32_t block, std::uint32_t value) {
        const std::uint32_t k = n - block;
        if (k >= 1 && k <= m_ReservedAreaBlocks) PutLe32(h + kSlotBase + 4 * k, value);
    };
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t k = 0; k < listed; ++k) {
        const BB_LIST_ENTRY& e = m_bad_blk_list[lane][k];
        slot(e.repl_blk, e.bad_blk & kSlotBlockMask);
    }
    slot(m_HeaderPhyBlockNext[lane], m_HeaderPhyBlockNext[lane] + kHeaderBlockFlag);
    slot(m_HeaderPhyBlock[lane], m_HeaderPhyBlock[lane] + kHeaderBlockFlag);
    static const auto crc = codes::Crc::Create(codes::kCrc32Ieee);
    PutLe32(h + kCrc, crc->Compute(std::span<const std::uint8_t>(h, m_header_size)));
    BBMgr_SwapEndian(h, m_header_size, nullptr, 0);
}

bool FlashFxHeaderBase::BMPBufferGenerate()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) BuildHeader(lane);
    return false;
}

void FlashFxHeaderBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical == HeaderLogical()) {
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = m_HeaderPhyBlockNext[lane];
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%u, #%u, #%u, #%u\n",
                  static_cast<unsigned>(physical[0]), static_cast<unsigned>(physical[1]),
                  static_cast<unsigned>(physical[2]), static_cast<unsigned>(physical[3]));
        return;
    }
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t repl = 0;
        physical[lane] = ListedReplacement(m_bad_blk_list[lane], ListedInList(lane), logical, &repl) ? repl : logical;
    }
}

int FlashFxHeaderBase::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                   ImagePageInfo& window)
{
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsHeaderPage(block, page)) return r;
    const unsigned char* image = data[0];
    const std::uint32_t offset = static_cast<std::uint32_t>(page) * m_mainarea_sz_bytes;
    const std::uint32_t bytes = std::min(m_mainarea_sz_bytes, m_header_size - offset);
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* p = m_page[lane].data();
        std::memcpy(p, image, m_page_sz_bytes);
        std::memcpy(p, m_header[lane].data() + offset, bytes);
        data[lane] = p;
    }
    return r;
}

void FlashFxHeaderBase::PutSectorSwEcc(unsigned char* page, std::uint32_t at) const
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    for (std::uint32_t i = 0; i < Sectors(); ++i) {
        const std::uint32_t e = codes::NANDCalcSwEcc(page + kSectorBytes * i, kSectorBytes);
        for (unsigned b = 0; b < kSectorEccBytes; ++b)
            spare[at + kSectorEccBytes * i + b] = static_cast<unsigned char>(~(e >> (8 * b)));
    }
}
