/*
 * Replaces bad blocks from a reserve at the top of the device and writes a header and a
 * replacement table into block 0, which it can also read back as the source of bad blocks.
 * Initialize reads the settings, checks them and allocates one table buffer and one output page
 * per lane. BadBlocksReadNotify then assigns the replacements and fills the table buffers;
 * BlockNumTranslate follows the lists and PageDataGet merges the buffers into the image's pages.
 * The BB_ methods work the other way: they reset the state, name the page to read, parse it into
 * the same table buffers and a per-block byte array, and give that array out.
 */
#include "BBMgr_Fennard_RBA.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "FennardEcc.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Fennard_RBA";

BB_SCHEME_REGISTER_UNIT(BBMgrFennardRBA, BBMgr_Fennard_RBA, 88, 0xDE, "Fennard RBA style")

namespace {

// Block 0, page 0: the image's page with these 32-bit fields replaced.
constexpr std::uint32_t kIdField = 68;          // manufacturer + 256 x device
// With 1024 main words and 64 pages this is 65536, and the next field on a device of 1024 blocks
// is 67108864.
constexpr std::uint32_t kBlockWordsField = 72;  // main words x pages per block
constexpr std::uint32_t kDeviceWordsField = 76; // blocks x main words x pages
constexpr std::uint32_t kBadMaxField = 104;
constexpr std::uint32_t kTablePosField = 108;   // low 24 bits
constexpr std::uint32_t kMainBytesField = 132;
// Header byte ranges copied from the lane's table buffer.
constexpr std::uint32_t kHeaderRuns[][2] = {{68, 80}, {104, 112}, {132, 136}};

// Entries: bad x 65536 + replacement; in the table buffer from byte 176,
// on the device from byte 0 (page 30) or 1024 (page 63). Read back, bytes
// 2 and 3 of an entry name the bad block (0xFFFF: no entry).
constexpr std::uint32_t kBufferEntriesAt = 176;
constexpr std::uint32_t kEntryBytes = 4;
// 64 entries of 4 bytes fill buffer bytes 176 to 431, which fits even a 512-byte page.
constexpr std::uint32_t kMaxEntries = 64;
constexpr std::uint32_t kEntryBadLo = 2;

constexpr std::uint32_t kSmallMain = 512, kLargeMain = 2048;
constexpr std::uint32_t kSmallTablePage = 30, kLargeTablePage = 63;
// Both are byte positions counted in main bytes alone: 30 x 512 = 15360, and 63 x 2048 + 1024 =
// 130048. They must change together with the table pages and the entry offset.
constexpr std::uint32_t kSmallTablePos = 15360, kLargeTablePos = 130048;
constexpr std::uint32_t kLargeEntriesAt = 1024;

// Spare of the coded sector: 0, the CRC byte three times, the Hamming value
// (least significant byte first) three times.
constexpr std::uint32_t kSpareCrcAt = 1;
constexpr std::uint32_t kSpareEccAt = 4;
constexpr std::uint32_t kSpareCopies = 3;
// The layout fills this exactly: 1 zero byte, 3 CRC bytes and 3 x 4 Hamming bytes make 16.
constexpr std::uint32_t kSparePerSector = 16;

}  // namespace

// The two initial values come from base members, which are set by then because the base is
// constructed first. They stand in until Initialize reads the settings.
BBMgrFennardRBA::BBMgrFennardRBA(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                 unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                                 unsigned long die_img_start_addr, unsigned long die_end_addr,
                                 unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                 unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                  die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size,
                  bb_mark_offset),
      m_rba_count(m_blk_bad_max),
      m_next_rba(m_dev_blocks)
{
    dbgprintf("BBMgrFennardRBA: ctor\n");
}

BBMgrFennardRBA::~BBMgrFennardRBA()
{
    dbgprintf("BBMgrFennardRBA: dtor\n");
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        SchemeHostFree(m_flashapi_p, m_table_buf[lane]);
        SchemeHostFree(m_flashapi_p, m_out_buf[lane]);
    }
    SchemeHostFree(m_flashapi_p, m_bad_block_info);
}

void BBMgrFennardRBA::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    // The two IDs and the reserve size are mandatory and their absence throws; the settings read
    // further down are optional and have defaults.
    if (!api->SettingValueGet("Qor: Manufactory ID", &m_manufacturer_id))
        api->ExceptionThrow(553, __LINE__, kSrc, "Missed Special Feature 'Qor: Manufactory ID'");
    if (!api->SettingValueGet("Qor: Device ID", &m_device_id))
        api->ExceptionThrow(553, __LINE__, kSrc, "Missed Special Feature 'Qor: Device ID'");
    unsigned long r = 0;
    if (!api->SettingValueGet("Qor: Number of Reserved blocks", &r))
        api->ExceptionThrow(553, __LINE__, kSrc, "Missed Special Feature 'Qor: Number of Reserved blocks'");
    // The table holds 64 entries: a larger RBA would list replacements the
    // read-back never finds.
    if (r > m_dev_blocks || r > kMaxEntries)
        api->ExceptionThrow(553, __LINE__, kSrc, "the value of 'Qor: Number of Reserved blocks' is over range!");
    // The range check above guarantees that m_dev_blocks - m_rba_count cannot wrap below 0, which
    // the later subtractions count on.
    m_rba_count = static_cast<std::uint32_t>(r);

    unsigned long v = 0;
    // Without the setting, replacements start at the device's last block. With 1024 blocks and 20
    // reserved, a given value must be 1005 to 1024; with no reserved blocks no value passes.
    m_next_rba = m_dev_blocks;
    if (api->SettingValueGet("Qor: Next Block of Reserved Area", &v)) {
        // Replacements are handed out below it: it must lie inside the RBA
        // (one above its first block at the least) and not past the device.
        if (v > m_dev_blocks || v <= m_dev_blocks - m_rba_count)
            api->ExceptionThrow(553, __LINE__, kSrc, "the value of 'Qor: Next Block of Reserved Area' is over range!");
        m_next_rba = static_cast<std::uint32_t>(v);
    }
    m_swap_mode = 2;
    if (api->SettingValueGet("Qor: Data Swap Mode", &v)) m_swap_mode = static_cast<std::uint32_t>(v);
    char line[96];
    // The defaults are set again on each call, so a limit from an earlier run does not survive
    // when its setting is gone.
    m_max_err_bits_per_block = -1;
    if (api->SettingValueGet("Max Error Bits Per Block", &v)) {
        m_max_err_bits_per_block = static_cast<int>(v);
        const int n = std::snprintf(line, sizeof line, "Only #%d error-bits allowed at maximum per block\n",
                                    m_max_err_bits_per_block);
        MgrLogMsg(line, n);
    }
    m_no_err_start = 0;
    m_no_err_blocks = 0;
    if (api->SettingValueGet("No Error Bits Area: Start Block", &v)) m_no_err_start = static_cast<std::uint32_t>(v);
    if (api->SettingValueGet("No Error Bits Area: Num Blocks", &v)) m_no_err_blocks = static_cast<std::uint32_t>(v);
    if (m_no_err_blocks) {
        const int n = std::snprintf(line, sizeof line, "#%d Block(s) from #%d DO NOT allow error-bits\n",
                                    static_cast<int>(m_no_err_blocks), static_cast<int>(m_no_err_start));
        MgrLogMsg(line, n);
    }

    // The bounds are the first reserved block and the device's block count, 1004 and 1024 for 20
    // reserved of 1024, so the reserve size has to be known by now.
    SwitchOutOfProgramming(api, m_dev_blocks - m_rba_count, m_dev_blocks);

    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        // Going through the addresses of both pointers allocates either buffer only where it is
        // still missing.
        for (unsigned char** buf : {&m_table_buf[lane], &m_out_buf[lane]}) {
            if (*buf) continue;
            *buf = static_cast<unsigned char*>(api->MemAlloc(m_page_sz_bytes));
            if (!*buf) api->ExceptionThrow(553, __LINE__, kSrc, "No Enough memory allocated\n");
        }
    }
    if (!m_bad_block_info) {
        // One byte per device block, in which bit n is set when lane n's table lists that block.
        m_bad_block_info = static_cast<unsigned char*>(api->MemAlloc(m_dev_blocks));
        if (!m_bad_block_info) api->ExceptionThrow(32, __LINE__, kSrc, "assert failed: m_BadBlockInfo_p");
        std::memset(m_bad_block_info, 0, m_dev_blocks);
    }
}

// The image may not reach into the reserve: with 1024 blocks and 20 reserved, at most 1004 blocks
// are programmed.
std::uint32_t BBMgrFennardRBA::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks - m_rba_count;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgrFennardRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

// 0 can mean "no layout" because the real table pages are 30 and 63. PageDataGet,
// BB_TableGetNumPages and BB_TableQueryPage all test for it, and PageDataGet then leaves page 0 to
// the image as well.
std::uint32_t BBMgrFennardRBA::TablePage() const
{
    return m_mainarea_sz_bytes == kSmallMain ? kSmallTablePage : m_mainarea_sz_bytes == kLargeMain ? kLargeTablePage : 0;
}

std::uint32_t BBMgrFennardRBA::TablePos() const
{
    return m_mainarea_sz_bytes == kSmallMain ? kSmallTablePos : m_mainarea_sz_bytes == kLargeMain ? kLargeTablePos : 0;
}

std::uint32_t BBMgrFennardRBA::TableEntriesAt() const { return m_mainarea_sz_bytes == kLargeMain ? kLargeEntriesAt : 0; }

// The swap mode sets the byte order of header fields and table entries alike. The value 0x000503FF
// becomes FF 03 05 00 in mode 2, 05 00 FF 03 in mode 1 and 00 05 03 FF in any other mode.
void BBMgrFennardRBA::PutField(unsigned char* at, std::uint32_t v) const
{
    if (m_swap_mode == 2) {
        PutLe32(at, v);
    } else if (m_swap_mode == 1) {
        PutLe16(at, v >> 16);
        PutLe16(at + 2, v);
    } else {
        PutBe32(at, v);
    }
}

void BBMgrFennardRBA::WriteHeader(unsigned char* page) const
{
    const std::uint32_t blockWords = m_mainarea_words * m_pages_per_blk;
    // Only the low byte of each ID is used: manufacturer 0x12 and device 0x34 give 0x3412.
    PutField(page + kIdField, (m_manufacturer_id & 0xFF) + 256 * (m_device_id & 0xFF));
    PutField(page + kBlockWordsField, blockWords);
    PutField(page + kDeviceWordsField, m_dev_blocks * blockWords);
    PutField(page + kBadMaxField, m_blk_bad_max);
    PutField(page + kTablePosField, TablePos() & 0xFFFFFF);
    PutField(page + kMainBytesField, m_mainarea_sz_bytes);
}

bool BBMgrFennardRBA::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        // A lane without a list counts as having no bad blocks; it still gets a header and an
        // empty table.
        const std::uint32_t n = list ? ListedInList(lane) : 0;
        // Replacements by rank below the next block must stay in the RBA.
        const std::uint32_t room = m_next_rba - (m_dev_blocks - m_rba_count);
        // With the next block at 1020 and the reserve starting at 1004, room is 16: the 16th
        // replacement is 1004 itself, and a 17th would fall into the user area.
        if (n > room) {
            char line[96];
            const int len = std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                                          static_cast<int>(n), static_cast<int>(SocketNumChange(lane + 1)),
                                          static_cast<int>(room));
            MgrLogMsg(line, len);
            if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << lane), 0, 1) == 0)
                noneLeft = true;
            continue;
        }
        // The fill makes unused entries read as "no entry" and drops what BB_TableAnalyzeResult
        // may have left in this buffer.
        std::memset(m_table_buf[lane], 0xFF, m_page_sz_bytes);
        WriteHeader(m_table_buf[lane]);
        for (std::uint32_t j = 0; j < n; ++j) {
            // The rank counts the listed blocks up to and including this one, so the result does
            // not depend on list order. With the next block at 1024 and the list 700, 5, block 700
            // has rank 2 and gets 1022, while block 5 has rank 1 and gets 1023.
            std::uint32_t rank = 0;
            for (std::uint32_t k = 0; k < n; ++k)
                if (list[k].bad_blk <= list[j].bad_blk) ++rank;
            list[j].repl_blk = m_next_rba - rank;
            PutField(m_table_buf[lane] + kBufferEntriesAt + kEntryBytes * j,
                     (list[j].bad_blk << 16) + list[j].repl_blk);
        }
    }
    return noneLeft;
}

void BBMgrFennardRBA::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    BlockNumTranslate(logical, physical, 0);
}

// A replacement can itself be bad, so the look-up is repeated. With 5 and 1023 listed and the next
// block at 1024, 5 maps to 1023 and 1023 to 1022, so logical 5 ends at 1022. The last parameter is
// not used.
void BBMgrFennardRBA::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t n = list ? ListedInList(lane) : 0;
        std::uint64_t b = logical;
        std::uint32_t r = 0, steps = 0;
        // Replacements by rank lie in the RBA, so a user block's chain ends;
        // only RBA blocks can map onto themselves or each other. Bounded so
        // that such a block cannot hold the walk.
        while (steps++ <= n && ListedReplacement(list, n, b, &r)) b = r;
        // This catches a logical number past the device as well as a chain that leads there.
        if (b >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
        physical[lane] = static_cast<unsigned long>(b);
    }
}

int BBMgrFennardRBA::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& window)
{
    // Blocks of the reserve are refused here too, since the program count ends below it.
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const std::uint32_t tablePage = TablePage();
    if (block != 0 || tablePage == 0 || (page != 0 && page != tablePage)) return r;
    // Saved before the loop, which replaces data[0] with lane 0's own page while later lanes still
    // need the image.
    const unsigned char* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    const bool large = m_mainarea_sz_bytes == kLargeMain;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* out = m_out_buf[lane];
        std::memcpy(out, image, m_page_sz_bytes);
        std::uint32_t sectorAt = 0;
        if (page == 0) {
            // Each run goes from its first byte up to, but not including, its second: 68 to 79
            // covers three fields, 104 to 111 two and 132 to 135 one. The rest of the page stays
            // the image's.
            for (const auto& run : kHeaderRuns)
                std::memcpy(out + run[0], m_table_buf[lane] + run[0], run[1] - run[0]);
        } else {
            const std::uint32_t n = m_bad_blk_list[lane] ? ListedInList(lane) : 0;
            std::memcpy(out + TableEntriesAt(), m_table_buf[lane] + kBufferEntriesAt, kEntryBytes * n);
            // On a 2048-byte page the entries start at byte 1024, which is sector 2, so the spare
            // used is at 2048 + 16 x 2 = 2080. The code must be computed after the copies, as it
            // covers the bytes they change.
            sectorAt = TableEntriesAt();
        }
        // Sector s's spare lies at main bytes + 16 s.
        SectorCode(out, sectorAt, m_mainarea_sz_bytes + (large ? kSparePerSector * (sectorAt / kSmallMain) : 0));
        data[lane] = out;
    }
    return r;
}

// Codes the 512 bytes from sectorAt and writes 16 bytes at spareAt, so both ranges must lie within
// the page.
void BBMgrFennardRBA::SectorCode(unsigned char* page, std::uint32_t sectorAt, std::uint32_t spareAt) const
{
    unsigned ecc = 0;
    unsigned char crc = 0;
    GenerateECCandCRC_512(page + sectorAt, &ecc, &crc);
    unsigned char* spare = page + spareAt;
    spare[0] = 0;
    for (std::uint32_t k = 0; k < kSpareCopies; ++k) {
        spare[kSpareCrcAt + k] = crc;
        PutLe32(spare + kSpareEccAt + 4 * k, ecc);
    }
}

BadBlockMgr::BBMARK_STYLE_E BBMgrFennardRBA::BB_QueryStyle() { return BBMARK_TABLE; }

// Marks every lane as "no table read" and clears the block bits, so results of an earlier device
// cannot pass for those of the next. The array is tested because it exists only after Initialize.
int BBMgrFennardRBA::BB_InitialHandleBBMark()
{
    for (int& f : m_table_read) f = -1;
    if (m_bad_block_info) std::memset(m_bad_block_info, 0, m_dev_blocks);
    return 1;
}

// No table page on other main areas: nothing is read and the engine acts
// as "bad block detection" says.
int BBMgrFennardRBA::BB_TableGetNumPages() { return TablePage() ? 1 : 0; }

// Only index 0 names a page, and only if the main area has a table layout; otherwise 0 is returned
// and block and page stay untouched.
int BBMgrFennardRBA::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index != 0 || TablePage() == 0) return 0;
    block = 0;
    page = static_cast<int>(TablePage());
    return 1;
}

int BBMgrFennardRBA::BB_TableAnalyzeResult(int index, unsigned short** data)
{
    if (index != 0) return 0;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane)) || !data[lane]) continue;
        unsigned char* buf = m_table_buf[lane];
        TablePageBytes(buf, data[lane]);
        // An erased page was never written in this layout (a programmed table
        // page has 0 in its first spare byte): no table, so the engine does
        // what "bad block detection" says instead of taking every block as good.
        if (std::all_of(buf, buf + m_page_sz_bytes, [](unsigned char b) { return b == 0xFF; })) continue;
        // The entries from a copy: the walk writes over the buffer's bytes
        // from 176 on, where later entries of a small page's table lie.
        unsigned char entries[kMaxEntries * kEntryBytes];
        // On a 512-byte page the entries start at byte 0, so moving entry 0 to byte 176 would
        // overwrite entry 44 before it is read.
        std::memcpy(entries, buf + TableEntriesAt(), sizeof entries);
        for (std::uint32_t i = 0; i < kMaxEntries; ++i) {
            const unsigned char* e = entries + kEntryBytes * i;
            if (e[kEntryBadLo] == 0xFF && e[kEntryBadLo + 1] == 0xFF) continue;
            std::memcpy(buf + kBufferEntriesAt + kEntryBytes * i, e, kEntryBytes);
            // The bytes FF 03 05 00 name bad block 5 with replacement 1023.
            const std::uint32_t bad = GetLe16(e + kEntryBadLo);
            // Block numbers past the device are ignored, which keeps the write inside the array.
            // The OR keeps other lanes' bits: block 5 listed by lanes 0 and 2 ends as 0x05.
            if (bad < m_dev_blocks) m_bad_block_info[bad] |= static_cast<unsigned char>(1u << lane);
        }
        // Set only after a table was parsed; a lane skipped above stays at -1, and
        // BB_GetBadBlockInfo looks for that.
        m_table_read[lane] = 0;
    }
    return 1;
}

// One active lane without a table makes the whole answer false, even if the others have theirs.
// The caller's array must hold m_dev_blocks bytes.
bool BBMgrFennardRBA::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!table) return false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if ((active & (1u << lane)) && m_table_read[lane] == -1) return false;
    std::memcpy(table, m_bad_block_info, m_dev_blocks);
    return true;
}

// Returns 0 inside the no-error area and -1 elsewhere: start 0 with 4 blocks gives 0 for blocks 0
// to 3 and -1 from block 4. The sum is taken in 64 bits so that a high start cannot wrap.
int BBMgrFennardRBA::ErrorBitsAllowedPerSector(int block)
{
    const std::uint64_t b = static_cast<std::uint32_t>(block);
    return b >= m_no_err_start && b < std::uint64_t{m_no_err_start} + m_no_err_blocks ? 0 : -1;
}

int BBMgrFennardRBA::TotallyErrorBitsAllowedInBlock(int) { return m_max_err_bits_per_block; }
