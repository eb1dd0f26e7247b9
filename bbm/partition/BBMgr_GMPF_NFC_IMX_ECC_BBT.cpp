/*
 * Maps partitions around bad blocks and keeps a bad-block table on the flash itself, both writing
 * it and reading it back. Initialize loads and checks the partitions and allocates the buffers
 * that the other methods rely on. In detection the BB_Table methods gather listed bad blocks as
 * one bit per lane in m_pBadBlockInfo, which BB_GetBadBlockInfo hands over. BadBlocksReadNotify
 * then rebuilds the maps and picks each lane's table block, and PageDataGet builds the table from
 * the same bad-block lists. m_pPageBuf serves both directions, so its content lasts only until the
 * next table page is read or built.
 */
#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "CellTable.h"
#include "Hamming.h"
#include "LM_Phapi.h"
#include "PageBytes.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_GMPF_NFC_IMX_ECC_BBT, 59, 0xAD, "Generic MPF NFC_IMX_ECC & BBT")

const PartitionLayout BBMgr_GMPF_NFC_IMX_ECC_BBT::kLayout = {"QMP Partition", kPartitions,
                                                             PartitionCore::kShortageDut};

namespace {

constexpr std::uint8_t kTag[BBMgr_GMPF_NFC_IMX_ECC_BBT::kTagBytes] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
constexpr std::uint32_t kUnused = PartitionCore::kUnused;
constexpr std::uint32_t kNoBlock = PartitionCore::kNoBlock;

// SocketNumChange takes lanes counted from 1. The result is used in messages only; masks and
// arrays go by lane.
int Socket(int lane) { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<unsigned long>(lane) + 1)); }

}  // namespace

BBMgr_GMPF_NFC_IMX_ECC_BBT::~BBMgr_GMPF_NFC_IMX_ECC_BBT()
{
    dbgprintf("BBMgr_GMPF_NFC_IMX_ECC_BBT: dtor\n");
    for (auto& buf : m_pPageBuf) SchemeHostFree(m_flashapi_p, buf);
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
    SchemeHostFree(m_flashapi_p, m_pBadBlockInfo);
}

// More than a logging level: beyond the extra messages, BB_TableAnalyzeResult also changes the
// selection of block N-1 by it.
unsigned long BBMgr_GMPF_NFC_IMX_ECC_BBT::Debug() const
{
    unsigned long v = 0;
    m_flashapi_p->SettingValueGet("Debug Messages in Eventlog", &v);
    return v;
}

// A lane without a list counts as having no bad blocks.
bool BBMgr_GMPF_NFC_IMX_ECC_BBT::LaneBad(int lane, std::uint32_t block) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = list ? ListedInList(lane) : 0;
    for (std::uint32_t k = 0; k < listed; ++k)
        if (list[k].bad_blk == block) return true;
    return false;
}

// ------------------------------------------------------------ set-up

void BBMgr_GMPF_NFC_IMX_ECC_BBT::CheckPartitions() const
{
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        if (m_core.End(n) < m_core.Start(n))
            api->ExceptionThrow(553, __LINE__, m_src, "Partition Start address exceeds end address.");
        // End is inclusive and only neighbours are compared, so used partitions must ascend: 0 ..
        // 99 followed by 100 .. 199 passes, while 0 .. 100 followed by 100 .. 199 throws.
        if (n > 0 && m_core.Start(n) != kUnused && m_core.End(n - 1) >= m_core.Start(n))
            api->ExceptionThrow(553, __LINE__, m_src, "Partition overlap.");
    }
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::BuildMarks()
{
    // The array is built once and kept, so later calls leave the marks as they are.
    if (m_pwSpecialBBmark) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, "device data width specified nither 16 nor 8!?");
    m_pwSpecialBBmark =
        partitionmarks::BuildFromSettings(m_flashapi_p, kMarkEntries, m_dev_word_size, m_page_size, m_src);
    // An 8-bit small page carries its factory mark in spare byte 5 only.
    unsigned long valid = 0;
    // On such a device entry 0 stays only if the settings declare a special mark valid at offset
    // 0. Valid 1 with offset 5, or valid 0 with any offset, turns it into kNoMark.
    unsigned long offset = 0;
    m_flashapi_p->SettingValueGet("Special BB Mark Valid", &valid);
    m_flashapi_p->SettingValueGet("Bad Block Marker Offset", &offset);
    if (m_dev_word_size == 1 && m_page_size == 512 && !(valid && offset == 0))
        m_pwSpecialBBmark[0] = specialmark::kNoMark;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize()
{
    char text[96];
    std::snprintf(text, sizeof text, "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", __DATE__, __TIME__);
    Log(text);
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    // The table's cells and codes must fit the main area.
    if (codes::CellTableBytes(m_dev_blocks) > Q() || Q() + kTableEnd > m_mainarea_sz_bytes ||
        m_phys_page_sz_bytes < kEccSector)
        api->ExceptionThrow(552, __LINE__, m_src, "Under development.");
    for (auto& buf : m_pPageBuf)
        if (!buf) buf = SchemeHostAllocFilled<unsigned char>(api, m_phys_page_sz_bytes, 0xFF, m_src, __LINE__);
    // One byte per block, with bit s set when lane s lists the block as bad.
    if (!m_pBadBlockInfo) m_pBadBlockInfo = SchemeHostAllocFilled<unsigned char>(api, m_dev_blocks, 0, m_src, __LINE__);
    // End past the device (End = N too: the last partition's table would
    // lie past it) is refused as the entries are read.
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    // Has to follow ReadFixed, which loads the entries, and precede the map set-up that relies on
    // their order.
    CheckPartitions();
    m_core.Check(api, false, m_src);
    max_partitions = static_cast<int>(m_core.UsedPrefix());
    BuildMarks();
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    m_core.SelectAllOutDataIn(api, m_dev_blocks);
    // The engine pre-programs only a selected image block: the table's
    // block goes in whether or not a partition's data reach it.
    if (max_partitions > 0) {
        api->BlockSelectSet(1, m_dev_blocks - 1, 1);
        api->BlockSelectCommit();
    }
}

// ------------------------------------------------------------ maps

void BBMgr_GMPF_NFC_IMX_ECC_BBT::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical > m_dev_blocks - 1) m_flashapi_p->ExceptionThrow(552, __LINE__, m_src, "Wrong Block # Passed In");
    const int last = max_partitions - 1;
    // Tested before the one-to-one range, because N-1 may lie in the last partition and would then
    // translate to itself instead of to the lane's table block.
    if (last >= 0 && logical == m_dev_blocks - 1) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = m_tableTarget[s];
        return;
    }
    const std::uint32_t k = static_cast<std::uint32_t>(logical);
    // Bad blocks are not skipped here: a bad block of the last partition translates to itself, and
    // callers have to ask LaneBad before using the result.
    if (last >= 0 && m_core.Start(static_cast<std::uint32_t>(last)) <= k &&
        k <= m_core.End(static_cast<std::uint32_t>(last))) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = logical;
        return;
    }
    m_core.Translate(logical, physical);
}

std::uint32_t BBMgr_GMPF_NFC_IMX_ECC_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::MapBlocks()
{
    bool noneLeft = PartitionScheme::MapBlocks();
    // Cleared for all lanes first, so a lane that is inactive or fails below has no table block
    // left from an earlier device.
    for (auto& t : m_tableTarget) t = kNoBlock;
    if (max_partitions == 0) return noneLeft;
    const std::uint32_t last = static_cast<std::uint32_t>(max_partitions - 1);
    const std::uint32_t start = m_core.Start(last);
    const std::uint32_t end = m_core.End(last);
    const std::uint32_t dataEnd = start + m_core.Length(last);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(theLM_Phapi.ActiveDUTMaskGet() & (1u << s))) continue;
        char text[96];
        // A last partition of one block ends here too, whatever its bad count, since End then
        // equals Start.
        if (end <= start) {
            const std::uint32_t bad = m_core.BadBlocks(s, last);
            std::snprintf(text, sizeof text, "Too many bad (%d) blocks in partition %d on DUT%d", static_cast<int>(bad),
                          static_cast<int>(last), Socket(s));
            Log(text);
            if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << s), bad,
                                            0x4444) == 0)
                noneLeft = true;
            continue;
        }
        // The highest good block of the partition; on a data block other
        // than N-1 (whose image block is the table's) the table would take
        // that block's place.
        std::uint32_t t = end;
        while (t > start && LaneBad(s, t)) --t;
        // The search stops at start without testing it, hence the second LaneBad. Take N = 1024
        // and a last partition 1000 .. 1023 with 20 data blocks: if 1023 is bad the table goes to
        // 1022, but if 1020 .. 1023 are bad, t is 1019, a data block, and the lane is short. With
        // 24 data blocks only 1023 itself will do.
        if (LaneBad(s, t) || (t < dataEnd && t != m_dev_blocks - 1)) {
            m_core.FormatShortage(text, sizeof text, s, last);
            if (ReportLane(s, text)) noneLeft = true;
            continue;
        }
        m_tableTarget[s] = t;
        if (t != m_dev_blocks - 1) {
            std::snprintf(text, sizeof text, "Mapped socket: %d  BB/PP-table blocks to: %d ", Socket(s),
                          static_cast<int>(t));
            Log(text);
        }
    }
    return noneLeft;
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // Must come before the listings, which translate through the maps and table blocks set here.
    const bool noneLeft = MapBlocks();
    if (Debug() != 0) {
        for (int lane = MAX_SOCKET_NUM; lane-- > 0;)
            for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(max_partitions); ++n)
                m_core.PostPartitionTable(m_flashapi_p, lane, n);
        for (int lane = MAX_SOCKET_NUM; lane-- > 0;) PrintMappedBlocks(lane);
    }
    return noneLeft;
}

// Listed blocks of the last partition show as mapped to themselves, except N-1, which shows the
// lane's table block.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::PrintMappedBlocks(int lane)
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = list ? ListedInList(lane) : 0;
    for (std::uint32_t k = 0; k < listed; ++k) {
        unsigned long phys[MAX_SOCKET_NUM];
        BlockNumTranslate(list[k].bad_blk, phys);
        char text[96];
        std::snprintf(text, sizeof text, "SKT:%d, Blocks mapped %d --> %d", Socket(lane),
                      static_cast<int>(list[k].bad_blk), static_cast<int>(phys[lane]));
        Log(text);
    }
}

// ------------------------------------------------------------ pages

void BBMgr_GMPF_NFC_IMX_ECC_BBT::SwapEndianBuff(unsigned char* buf, unsigned long bytes)
{
    // Works in place and always on 16-bit words, unlike the swap in BB_TableAnalyzeResult, which
    // goes by the device's width.
    BBMgr_SwapEndian(buf, bytes, buf, 16);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Flexmemcpy(unsigned char* dst, unsigned short* src, unsigned long count,
                                            unsigned width)
{
    if (width == 0) width = m_dev_word_bits;
    if (count == 0) count = m_full_page_size;
    // Tested after the defaults are filled in, so width 0 is judged by the device's own word size.
    if (width != 8 && width != 16) m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, "Flexmemcpy Error\n");
    BBTable_Flexmemcpy(dst, reinterpret_cast<unsigned char*>(src), count, static_cast<unsigned char>(width));
}

// The lane's table over the template already in `page`.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::BuildTablePage(int lane, unsigned char* page)
{
    const std::size_t q = Q();
    // 0xFF sets every two-bit cell to 11, good; the loop below then clears only the listed blocks.
    std::memset(page, 0xFF, q);
    std::memcpy(page + q, kTag, kTagBytes);
    const std::span<std::uint8_t> cells(page, q);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = list ? ListedInList(lane) : 0;
    for (std::uint32_t k = 0; k < listed; ++k) codes::CellTableMarkBad(cells, list[k].bad_blk);
    // The codes cover the bytes in the order they are stored, so the swap comes first. The code
    // bytes are written afterwards and are not swapped themselves.
    if (m_dev_word_size == 2) SwapEndianBuff(page, m_phys_page_sz_bytes);
    const unsigned long ecc = make_ecc_512byte(page);
    // The code has 24 bits: 0x123456 is stored as 56 34 12, the first two bytes here and the third
    // by the next line.
    PutLe16(page + q + kEcc512At, static_cast<std::uint32_t>(ecc));
    page[q + kEcc512At + 2] = static_cast<std::uint8_t>(ecc >> 16);
    PutLe16(page + q + kEcc3At, static_cast<std::uint32_t>(make_ecc_3byte(page + q)));
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                            unsigned char** data, ImagePageInfo& window)
{
    // The base call comes first because it supplies the image page that serves as the table's
    // template.
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_SHARED;
    unsigned long phys[MAX_SOCKET_NUM];
    BlockNumTranslate(block, phys);
    if (block == m_dev_blocks - 1 && page == 0) {
        mode = DATA_MODE_PER_SOCKET;
        // The template carries the tag at its very start, whereas the finished table has it at Q;
        // BuildTablePage overwrites the start with cells.
        if (std::memcmp(data[0], kTag, kTagBytes) != 0) {
            char text[64];
            std::snprintf(text, sizeof text, "BB-TABLE not found in image.bin - %d", 0);
            Log(text);
            m_flashapi_p->ExceptionThrow(552, __LINE__, m_src, "Bbt0 Signature not found in image.bin");
        }
        // Kept apart because the loop replaces data[0] on its first pass, and the later lanes must
        // still copy the untouched template.
        const unsigned char* image = data[0];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            std::memcpy(m_pPageBuf[s], image, m_phys_page_sz_bytes);
            BuildTablePage(s, m_pPageBuf[s]);
            // A lane without a table block gets no data, so nothing is programmed for it here.
            data[s] = phys[s] == kNoBlock ? nullptr : m_pPageBuf[s];
        }
        return r;
    }
    // One-to-one blocks of the last partition may be bad on a lane: that
    // lane gets no data there.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (phys[s] != kNoBlock && !LaneBad(s, static_cast<std::uint32_t>(phys[s]))) continue;
        mode = DATA_MODE_PER_SOCKET;
        data[s] = nullptr;
    }
    return r;
}

// Read back only blocks a partition holds on good blocks of every lane in
// the job.
unsigned char* BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGetRead(unsigned long block, unsigned long page,
                                                          unsigned char*& dest, ImagePageInfo& window)
{
    dest = nullptr;
    if (block >= m_dev_blocks) return nullptr;
    // When the last partition ends below N-1, image block N-1 belongs to no partition and is not
    // read back, although its table was programmed.
    const int n = PartitionOf(static_cast<std::uint32_t>(block));
    if (n < 0) return nullptr;
    unsigned long phys[MAX_SOCKET_NUM];
    BlockNumTranslate(block, phys);
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        const std::uint32_t p = static_cast<std::uint32_t>(phys[s]);
        // The range test catches a block whose mapping has left its partition on some lane. One
        // such lane is enough to drop the block for all.
        if (phys[s] == kNoBlock || p < m_core.Start(static_cast<std::uint32_t>(n)) ||
            p > m_core.End(static_cast<std::uint32_t>(n)) || LaneBad(s, p))
            return nullptr;
    }
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::HasSpecialBBmark() { return true; }

// The array stays owned by this object, which frees it in its destructor; it is null until
// Initialize has run.
unsigned short* BBMgr_GMPF_NFC_IMX_ECC_BBT::GetSpecialBBmark() { return m_pwSpecialBBmark; }

int BBMgr_GMPF_NFC_IMX_ECC_BBT::GetNumBlocksPreProg() { return 1; }

// The index is ignored, as there is just one such block. The return value is the image block, N-1,
// while aux receives each lane's real target and needs room for MAX_SOCKET_NUM entries.
std::uint32_t BBMgr_GMPF_NFC_IMX_ECC_BBT::GetPreProgBlock(unsigned long, unsigned long* aux)
{
    const std::uint32_t block = m_dev_blocks - 1;
    BlockNumTranslate(block, aux);
    char text[96];
    std::snprintf(text, sizeof text, "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", static_cast<int>(block));
    Log(text);
    return block;
}

// ------------------------------------------------------------ detection

BadBlockMgr::BBMARK_STYLE_E BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_QueryStyle() { return BBMARK_TABLE; }

// Every scan starts without tables: a device put in place of one read
// before must show its own.
int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_InitialHandleBBMark()
{
    // -1 is what BB_GetBadBlockInfo takes as no table on any lane.
    m_iTablePageIndex = -1;
    for (auto& t : m_dwTableBlock) t = 0;
    if (m_pBadBlockInfo) std::memset(m_pBadBlockInfo, 0, m_dev_blocks);
    return 1;
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableGetNumPages() { return kTablePages; }

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || index >= kTablePages) return 0;
    // With 1024 blocks, indexes 0 .. 3 give blocks 1020 .. 1023.
    block = static_cast<int>(m_dev_blocks) - kTablePages + index;
    page = 0;
    return 1;
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableAnalyzeResult(int index, unsigned short** data)
{
    char text[112];
    if (index == 0) {
        std::snprintf(text, sizeof text, "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index,
                      static_cast<unsigned>(m_mainarea_words));
        Log(text);
    }
    const unsigned long debug = Debug();
    if (index < 0 || index >= kTablePages || !m_pBadBlockInfo) return 0;
    const std::uint32_t here = m_dev_blocks - kTablePages + static_cast<std::uint32_t>(index);
    const std::size_t q = Q();
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data[s]) continue;
        unsigned char* page = m_pPageBuf[s];
        Flexmemcpy(page, data[s], m_full_page_size, m_dev_word_bits);
        // Undoes the swap BuildTablePage makes on 16-bit parts, so that tag and cells can be
        // compared as bytes.
        BBMgr_SwapEndian(page, m_phys_page_sz_bytes, page, static_cast<unsigned char>(m_dev_word_bits));
        if (std::memcmp(page + q, kTag, kTagBytes) != 0) continue;
        if (debug > 1) {
            std::snprintf(text, sizeof text, "BB-Signature found in device: %d  block: %d  index: %d", Socket(s),
                          static_cast<int>(here), index);
            Log(text);
        }
        const std::span<const std::uint8_t> cells(page, codes::CellTableBytes(m_dev_blocks));
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
            if (codes::CellTableCell(cells, b) != 0) continue;  // 01, 10 and 11 are good
            // The block the table was read from is never recorded as bad, even if its own cell
            // says so. Other bad blocks are merged with OR, so lane 2 adds 0x04 and leaves the
            // other lanes' bits alone.
            if (b != here) {
                m_pBadBlockInfo[b] = static_cast<unsigned char>(m_pBadBlockInfo[b] | (1u << s));
                continue;
            }
            if (debug == 0) continue;
            // Debug level 1 deselects block N-1 and level 2 or more selects it; at level 0 the
            // selection stays as it was.
            const int on = debug >= 2 ? 1 : 0;
            std::snprintf(text, sizeof text, "BBmark found: s:%d b:%d i:%d, %s Erase & Program for BBTABLE block.", s,
                          static_cast<int>(b), index, on ? "Enabling" : "Disabling");
            Log(text);
            m_flashapi_p->BlockSelectSet(0, m_dev_blocks - 1, on);
            m_flashapi_p->BlockSelectSet(1, m_dev_blocks - 1, on);
            m_flashapi_p->BlockSelectCommit();
        }
        // If a lane has tables in several of the four blocks, the last one read is remembered,
        // while the bad blocks of all of them add up.
        m_dwTableBlock[s] = here;
        m_iTablePageIndex = index;
    }
    return 1;
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_GetBadBlockInfo(unsigned char* table)
{
    // False means that no lane showed a table, so devices that are all fresh are not reported as
    // mixed.
    if (!table || m_iTablePageIndex == -1) return false;
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Block 0 can stand for none because tables are looked for only in the last four blocks.
        if (!(active & (1u << s)) || m_dwTableBlock[s] != 0) continue;
        char text[64];
        std::snprintf(text, sizeof text, "Fresh and Reprogram devices are mixed %x",
                      static_cast<unsigned>(m_iTablePageIndex));
        Log(text);
        m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << s), 0x4242, 1);
    }
    // Copies one byte per device block, so the caller's table must hold m_dev_blocks bytes.
    std::memcpy(table, m_pBadBlockInfo, m_dev_blocks);
    return true;
}
