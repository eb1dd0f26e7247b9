#include "BBMgr_Skip_Nalvey.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "BchCodes.h"
#include "SchemeHostMem.h"
#include "ose.h"
#include "PageBytes.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_Nalvey";

BB_SCHEME_REGISTER(BBMgr_Skip_Nalvey, 120, 0x10B, "Skip Nalvey")

namespace {
constexpr std::uint32_t kMagic = 0xB005F1ADu;
constexpr std::uint32_t kEntryBytes = 28;
constexpr std::uint32_t kEntriesAt = 8;
constexpr std::uint32_t kHeadBufBytes = 1812;   // four headers and some room
constexpr std::uint32_t kHeadUsedBytes = 4 * BBMgr_Skip_Nalvey::kHeadBytes;
constexpr std::uint32_t kPageSlack = 100;
constexpr std::uint32_t kUnitBytes = 512;       // data bytes of one parity block
constexpr std::uint32_t kParityBytes = 13;
constexpr std::uint32_t kParityAt = 3;          // within a spare quarter
constexpr unsigned long kHeadBlock = 0;
constexpr unsigned long kHeadPage = 0;
const char* const kNames[BBMgr_Skip_Nalvey::kHeadEntries] = {"boot1", "boot2", "ctrl",  "nvdata",  "k0",
                                                             "k1",    "root0", "root1", "NalveyFS"};
}  // namespace

static_assert(8 + BBMgr_Skip_Nalvey::kHeadEntries * kEntryBytes <= 260, "entries end before the zero tail");
static_assert(kHeadUsedBytes <= kHeadBufBytes, "four headers fit the header buffer");

BBMgr_Skip_Nalvey::BBMgr_Skip_Nalvey(unsigned long dev_blocks, unsigned long img_blocks,
                                     unsigned long pages_per_blk, unsigned long blk_bad_max,
                                     unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                                     unsigned char dev_word_bits, unsigned long die_start_addr,
                                     unsigned long die_img_start_addr, unsigned long die_end_addr,
                                     unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                     unsigned long bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                 dev_max_img_size, bb_mark_offset),
      m_blocksize(0),
      m_dwGapBlocks{},
      m_page_buf{},
      m_head_buf(nullptr)
{
    for (int n = 0; n < kParts; ++n) {
        m_dwPartStart[n] = kUnused;
        m_dwPartEnd[n] = kUnused;
        m_dwPartLength[n] = 0;
    }
}

BBMgr_Skip_Nalvey::~BBMgr_Skip_Nalvey()
{
    for (auto& buf : m_page_buf) SchemeHostFree(m_flashapi_p, buf);
    SchemeHostFree(m_flashapi_p, m_head_buf);
    dbgprintf("BBMgr_Skip: dtor\n");
}

std::uint32_t BBMgr_Skip_Nalvey::SwitchOutDown(std::uint64_t from, std::uint64_t to)
{
    if (to > m_dev_blocks) to = m_dev_blocks;
    std::uint32_t n = 0;
    for (std::uint64_t b = to; b > from; --b, ++n)
        m_flashapi_p->BlockSelectSet(1, static_cast<unsigned long>(b - 1), 0);
    return n;
}

void BBMgr_Skip_Nalvey::SwitchOutGaps()
{
    // Sums are wide and gaps taken as block ranges, so overlapping or
    // unordered partitions switch nothing out instead of running on a
    // wrapped count.
    auto endOf = [this](int n) {
        return static_cast<std::uint64_t>(m_dwPartStart[n]) + m_dwPartLength[n];
    };
    for (int n = kParts - 1; n >= 0; --n) {
        m_dwGapBlocks[n] = 0;
        if (!Used(n)) {
            if (n > 0 && Used(n - 1)) SwitchOutDown(endOf(n - 1), m_dev_blocks);
        } else {
            if (n == kParts - 1) SwitchOutDown(endOf(n), m_dev_blocks);
            if (n == 0)
                m_dwGapBlocks[n] = SwitchOutDown(0, m_dwPartStart[0]);
            else if (Used(n - 1))
                m_dwGapBlocks[n] = SwitchOutDown(endOf(n - 1), m_dwPartStart[n]);
        }
        m_flashapi_p->BlockSelectCommit();
    }
}

void BBMgr_Skip_Nalvey::CheckContiguous()
{
    // The last partition has no successor to compare with.
    for (int i = 0; i < kParts && Used(i); ++i) {
        if (i + 1 >= kParts || !Used(i + 1)) continue;
        if (static_cast<std::uint64_t>(m_dwPartStart[i + 1]) == static_cast<std::uint64_t>(m_dwPartEnd[i]) + 1)
            continue;
        char text[160];
        m_flashapi_p->EvtLogPost("BBMgr_Skip_Nalvey::Initialize===> Partition table check failed!");
        std::snprintf(text, sizeof text, "Partition %d start %lu not contiguous with Parition %d end %lu\n", i + 1,
                      static_cast<unsigned long>(m_dwPartStart[i + 1]), i, static_cast<unsigned long>(m_dwPartEnd[i]));
        m_flashapi_p->EvtLogPost(text);
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    }
}

void BBMgr_Skip_Nalvey::Initialize()
{
    BBMgr_Skip::Initialize();
    // The header page's four parity blocks need 512 bytes in each quarter of
    // the main area and 16 bytes in each quarter of the spare area.
    if (m_mainarea_sz_bytes / 4 < kUnitBytes || m_spare_sz_bytes / 4 < kParityAt + kParityBytes) {
        char text[96];
        std::snprintf(text, sizeof text, "Page layout not supported: %lu main + %lu spare bytes",
                      static_cast<unsigned long>(m_mainarea_sz_bytes), static_cast<unsigned long>(m_spare_sz_bytes));
        m_flashapi_p->ExceptionThrow(552, __LINE__, kSrc, text);
    }

    for (int n = 0; n < kParts; ++n) {
        char name[48];
        unsigned long v = 0;
        std::snprintf(name, sizeof name, "QMP Partition %d Start", n + 1);
        m_dwPartStart[n] = m_flashapi_p->SettingValueGet(name, &v) ? static_cast<std::uint32_t>(v) : kUnused;
        std::snprintf(name, sizeof name, "QMP Partition %d End", n + 1);
        m_dwPartEnd[n] = m_flashapi_p->SettingValueGet(name, &v) ? static_cast<std::uint32_t>(v) : kUnused;
        std::snprintf(name, sizeof name, "QMP Partition %d Length", n + 1);
        m_dwPartLength[n] = m_flashapi_p->SettingValueGet(name, &v) ? static_cast<std::uint32_t>(v) : 0;
    }
    SwitchOutGaps();

    m_blocksize = m_pages_per_blk * m_mainarea_sz_bytes;
    dbgprintf("m_blocksize = 0x%X\n", static_cast<unsigned>(m_blocksize));
    m_flashapi_p->BlockSelectSet(1, kHeadBlock, 1);
    m_flashapi_p->BlockSelectCommit();

    CheckContiguous();

    if (!m_head_buf) {
        m_head_buf = static_cast<std::uint8_t*>(SchemeHostAlloc(m_flashapi_p, kHeadBufBytes, kSrc, __LINE__));
        std::memset(m_head_buf, 0, kHeadUsedBytes);
    }
    const std::size_t pageBuf = static_cast<std::size_t>(m_page_sz_bytes) + kPageSlack;
    for (auto& buf : m_page_buf) {
        if (buf) continue;
        buf = SchemeHostAllocFilled<std::uint8_t>(m_flashapi_p, pageBuf, 0xFF, kSrc, __LINE__);
    }
}

int BBMgr_Skip_Nalvey::GenerateHead()
{
    if (!m_head_buf) return 0;
    std::memset(m_head_buf, 0, kHeadUsedBytes);
    unsigned long phys[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::uint8_t* head = m_head_buf + i * kHeadBytes;
        PutLe32(head, kMagic);
        PutLe32(head + 4, kHeadEntries);
        std::uint64_t start = 0;
        std::uint64_t first = 0;
        for (int j = 0; j < kHeadEntries; ++j) {
            if (j == 0) {
                BlockNumTranslate(m_dwPartStart[0], phys, 0);
                first = phys[i];
                start = first * m_blocksize;
            } else {
                first = m_blocksize ? start / m_blocksize : 0;
            }
            BlockNumTranslate(m_dwPartEnd[j], phys, 0);
            const std::uint64_t last = phys[i];
            if (last < first) {
                char text[96];
                std::snprintf(text, sizeof text, "Partition %d end %lu lies before its start", j,
                              static_cast<unsigned long>(m_dwPartEnd[j]));
                m_flashapi_p->EvtLogPost(text);
                m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
            }
            const std::uint64_t physSize = (last - first + 1) * m_blocksize;
            std::uint8_t* e = head + kEntriesAt + static_cast<std::uint32_t>(j) * kEntryBytes;
            PutLe32(e, static_cast<std::uint32_t>(start));
            PutLe32(e + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_dwPartLength[j]) * m_blocksize));
            PutLe32(e + 8, static_cast<std::uint32_t>(physSize));
            // Zero-padded: the header was zeroed above.
            std::memcpy(e + 12, kNames[j], std::strlen(kNames[j]));
            start += physSize;
        }
    }
    return 0;
}

bool BBMgr_Skip_Nalvey::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    GenerateHead();
    return false;
}

void BBMgr_Skip_Nalvey::BuildHeaderPage(int lane)
{
    std::uint8_t* buf = m_page_buf[lane];
    std::memset(buf, 0xFF, m_page_sz_bytes);
    std::memcpy(buf, m_head_buf + lane * kHeadBytes, kHeadBytes);
    std::uint8_t* spare = buf + m_mainarea_sz_bytes;
    spare[1] = 0x85;
    spare[2] = 0x19;
    for (std::uint32_t j = 0; j < 4; ++j)
        bch_ecc(buf + j * (m_mainarea_sz_bytes / 4), kUnitBytes, spare + kParityAt + j * (m_spare_sz_bytes / 4), 13,
                8);
}

int BBMgr_Skip_Nalvey::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                   ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != kHeadBlock || page != kHeadPage || !m_head_buf || !m_page_buf[0]) return rc;
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        BuildHeaderPage(i);
        data[i] = m_page_buf[i];
    }
    return rc;
}
