#include "MonahansRelocation.h"

#include <cstdio>
#include <cstring>

#include "ExcErrorMsg.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

namespace {
constexpr const char* kReservedSetting = "MON: Number of Reserved blocks";
}  // namespace

MonahansRelocation::MonahansRelocation(unsigned long dev_blocks, unsigned long img_blocks,
                                       unsigned long pages_per_blk, unsigned long blk_bad_max,
                                       unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                                       unsigned char dev_word_bits, unsigned long die_start_addr,
                                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                                       unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                       unsigned long bb_mark_offset, const char* unit, const char* traceName)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_dwReservedBlocks(16),
      m_dwPoolTop(m_dev_blocks),
      m_dwPoolStart(0),
      m_bCountDown(true),
      m_bEccUpdate(false),
      m_bForceFF(false),
      m_bWidthIsError(false),
      m_unit(unit),
      m_traceName(traceName)
{
}

MonahansRelocation::~MonahansRelocation()
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        SchemeHostFree(m_flashapi_p, m_dwRepl[i]);
        SchemeHostFree(m_flashapi_p, m_tablePage[i]);
    }
    dbgprintf("%s: dtor\n", m_traceName);
}

void MonahansRelocation::Fail(int code, int line, const char* text) const
{
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, m_unit, text);
    ExcErrorMsg(code, line, m_unit, text);
}

void* MonahansRelocation::Alloc(std::size_t bytes, int line)
{
    void* p = m_flashapi_p->MemAlloc(bytes);
    if (!p) Fail(553, line, "No Enough memory allocated\n");
    return p;
}

void MonahansRelocation::ReadSchemeSettings() {}

void MonahansRelocation::ReadReservedCount(const char* setting)
{
    char text[160];
    unsigned long n = m_dwReservedBlocks;
    if (!m_flashapi_p->SettingValueGet(setting, &n)) {
        std::snprintf(text, sizeof text, "Missed Special Feature '%s'", setting);
        Fail(553, __LINE__, text);
    }
    if (n > m_dev_blocks) {
        std::snprintf(text, sizeof text, "the value of '%s' is over range!", setting);
        Fail(553, __LINE__, text);
    }
    // The table must end before the main area does: its bytes are copied
    // into a page buffer in front of the image's.
    if (kEntriesAt + static_cast<std::uint64_t>(kEntryBytes) * n >= m_mainarea_sz_bytes)
        Fail(553, __LINE__, "No Enough space for the BB table\n");
    m_dwReservedBlocks = static_cast<std::uint32_t>(n);
    dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(n));
}

void MonahansRelocation::ReadPoolSettings()
{
    m_dwReservedBlocks = 16;
    ReadReservedCount(kReservedSetting);
    unsigned long v = 0;
    m_bEccUpdate = false;
    if (m_flashapi_p->SettingValueGet(m_spec_func_spare_area_type, &v) && v != 0) {
        m_bEccUpdate = true;
        dbgprintf("Need to Update ECC field\n");
    }
    if (m_flashapi_p->SettingValueGet("MON: Force filling FF to reserved bad block tables", &v) && v == 1)
        m_bForceFF = true;
    if (m_flashapi_p->SettingValueGet("MON: Next Block of Reserved Area", &v)) {
        const std::uint64_t top = v;
        m_dwPoolTop = top > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(top);
    }
}

std::int64_t MonahansRelocation::PoolFirst() const
{
    return m_bCountDown ? static_cast<std::int64_t>(m_dwPoolTop) - m_dwReservedBlocks
                        : static_cast<std::int64_t>(m_dwPoolStart);
}

void MonahansRelocation::Initialize()
{
    dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_traceName, static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    ReadSchemeSettings();
    if (m_spare_sz_bytes != kSpareBytes) Fail(553, __LINE__, "Only Large page devices supportted by this BBM now");
    ReadPoolSettings();
    if (m_bEccUpdate && (m_mainarea_sz_bytes < m_dwCodeMainMin || m_mainarea_sz_bytes > m_dwCodeMainMax))
        Fail(553, __LINE__, "Only Large page devices supportted by this BBM now");

    // Every replacement must be a block the image walk never programs, and
    // one on the device.
    const std::int64_t first = PoolFirst();
    const std::int64_t end = first + m_dwReservedBlocks;
    if (first < static_cast<std::int64_t>(NumBlocksProgGet()) || end > static_cast<std::int64_t>(m_dev_blocks)) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "Reserved area of %lu blocks from block %lld overlaps the %lu image blocks or runs past the "
                      "%lu device blocks",
                      static_cast<unsigned long>(m_dwReservedBlocks), static_cast<long long>(first),
                      static_cast<unsigned long>(NumBlocksProgGet()), static_cast<unsigned long>(m_dev_blocks));
        Fail(553, __LINE__, text);
    }

    for (std::uint32_t b = m_dev_blocks - m_dwReservedBlocks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockSelectSet(1, b, 0);
    m_flashapi_p->BlockSelectCommit();

    const std::size_t replBytes = static_cast<std::size_t>(m_dwReservedBlocks ? m_dwReservedBlocks : 1) * 4;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        SchemeHostFree(m_flashapi_p, m_dwRepl[i]);
        SchemeHostFree(m_flashapi_p, m_tablePage[i]);
        m_dwRepl[i] = static_cast<std::uint32_t*>(Alloc(replBytes, __LINE__));
        std::memset(m_dwRepl[i], 0, replBytes);
        m_dwReplCount[i] = 0;
        m_tablePage[i] = static_cast<unsigned char*>(Alloc(m_page_sz_bytes, __LINE__));
        std::memset(m_tablePage[i], 0xFF, m_page_sz_bytes);
    }
}

std::uint32_t MonahansRelocation::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks - m_dwReservedBlocks;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t MonahansRelocation::NumBlocksReadGet() { return NumBlocksProgGet(); }

void MonahansRelocation::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    BlockNumTranslate(logical, physical, 0);
}

void MonahansRelocation::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::uint64_t p = logical;
        const std::uint32_t listed = ListedInList(i);
        const std::uint32_t n = listed < m_dwReplCount[i] ? listed : m_dwReplCount[i];
        for (std::uint32_t j = 0; j < n; ++j)
            if (m_bad_blk_list[i][j].bad_blk == logical) {
                p = m_dwRepl[i][j];
                break;
            }
        if (p >= m_dev_blocks) Fail(40, __LINE__, nullptr);
        physical[i] = static_cast<unsigned long>(p);
    }
}

// The rank-th block not in the lane's list, counted from the pool's far
// end: the count of listed blocks passed is added until it stays.
std::uint32_t MonahansRelocation::Replacement(int lane, std::uint32_t listed, std::uint32_t bad) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    std::int64_t rank = 0;
    for (std::uint32_t k = 0; k < listed; ++k)
        if (list[k].bad_blk <= bad) ++rank;
    const std::int64_t top = m_dwPoolTop;
    const std::int64_t start = m_dwPoolStart;
    std::int64_t x = m_bCountDown ? top - rank : start + rank - 1;
    for (;;) {
        std::int64_t passed = 0;
        for (std::uint32_t k = 0; k < listed; ++k) {
            const std::int64_t b = list[k].bad_blk;
            if (m_bCountDown ? (x <= b && b < top) : (start <= b && b <= x)) ++passed;
        }
        const std::int64_t next = m_bCountDown ? top - rank - passed : start + rank - 1 + passed;
        if (next == x) break;
        x = next;
    }
    // Only the pool's own bad blocks can count past its end; their
    // replacements are never used and show as 0xFFFF.
    return x < 0 ? kInsidePool : static_cast<std::uint32_t>(x);
}

void MonahansRelocation::PutWord(unsigned char* at, std::uint32_t v) const
{
    if (m_dev_word_size == 2)
        PutBe16(at, v);
    else
        PutLe16(at, v);
}

void MonahansRelocation::BuildTable(int lane, std::uint32_t listed)
{
    for (std::uint32_t j = 0; j < listed; ++j)
        m_dwRepl[lane][j] = Replacement(lane, listed, m_bad_blk_list[lane][j].bad_blk);
    m_dwReplCount[lane] = listed;

    unsigned char* page = m_tablePage[lane];
    std::memset(page, 0xFF, m_page_sz_bytes);
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        if (m_bWidthIsError) Fail(553, __LINE__, "Not Supportted A\n");
        dbgprintf("Not Supportted A\n");
        return;
    }
    PutWord(page, kSignature);
    PutWord(page + kCountAt, listed);
    const std::int64_t poolFrom = static_cast<std::int64_t>(m_dwPoolTop) - m_dwReservedBlocks;
    for (std::uint32_t j = 0; j < listed; ++j) {
        const std::uint32_t bad = m_bad_blk_list[lane][j].bad_blk;
        unsigned char* e = page + kEntriesAt + kEntryBytes * j;
        PutWord(e, bad);
        PutWord(e + 2, static_cast<std::int64_t>(bad) >= poolFrom ? kInsidePool : m_dwRepl[lane][j]);
    }
}

bool MonahansRelocation::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_dwReplCount[i] = 0;
        // A lane the checks above dropped is reported once only.
        if (!(active & (1u << i))) continue;
        const std::uint32_t listed = ListedInList(i);
        dbgprintf("%s: %lu bad blocks on DUT%lu\n", m_traceName, static_cast<unsigned long>(listed),
                  SocketNumChange(i + 1));
        if (listed > m_dwReservedBlocks) {
            char text[128];
            std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(listed), static_cast<int>(SocketNumChange(i + 1)),
                          static_cast<int>(m_dwReservedBlocks));
            if (ReportLane(i, text)) noneLeft = true;
            continue;
        }
        BuildTable(i, listed);
    }
    return noneLeft;
}

int MonahansRelocation::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                    unsigned char** data, ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(40, __LINE__, nullptr);
    mode = DATA_MODE_SHARED;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned long last = m_pages_per_blk - 1;
    if (block != 0 || page + kForceFFPages < m_pages_per_blk) return 0;
    if (page < last) {
        if (m_bForceFF)
            for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
        return 0;
    }
    const unsigned char* image = data[0];
    const std::uint32_t table = kEntriesAt + kEntryBytes * m_dwReservedBlocks;
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        unsigned char* buf = m_tablePage[i];
        std::memcpy(buf + table, image + table, m_page_sz_bytes - table);
        if (m_bEccUpdate) WriteTableCode(buf);
        data[i] = buf;
    }
    return 0;
}
