#include "ImxMpfBbt.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>

#include "BitAddressCodes.h"
#include "ImxNfcBbt.h"
#include "PartitionMarks.h"
#include "RsCodes.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

namespace {

// Check bytes of the erased table sector (512 x 0xFF, pattern, 01 FF FF):
// the Reed-Solomon code's answer the table writer must reproduce.
constexpr std::array<std::uint8_t, imxbbt::kCheckBytes> kRsEmptyMain{0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                                                      0xD9, 0x62, 0xB7, 0xEB};
constexpr std::array<std::uint8_t, imxbbt::kCheckBytes> kRsEmptyMirror{0xC8, 0x2B, 0x8B, 0xC6, 0x30,
                                                                        0x9A, 0xEB, 0x9B, 0x35};
// The 4-byte code of any sector whose data are all 0xFF.
constexpr std::array<std::uint8_t, 4> kMeccEmpty{0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::size_t kMeccBytes = 4;

constexpr const char* kNoMemory = "Malloc is not successful.";

std::int32_t Signed(std::uint32_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

ImxMpfBbt::~ImxMpfBbt()
{
    FlashProgAPI* api = m_flashapi_p;
    for (auto*& b : m_pageBuf) SchemeHostFree(api, b);
    SchemeHostFree(api, m_byteMap);
    SchemeHostFree(api, m_marks);
}

void ImxMpfBbt::Trace(unsigned level, const char* format, ...) const
{
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Schemes without the debug setting trace to the console.
    if (!m_style.builtLine) {
        if (level <= 1) dbgprintf("%s\n", line);
    } else if (m_debug >= level) {
        m_flashapi_p->EvtLogPost(line);
    }
}

// ------------------------------------------------------------ Initialize

void ImxMpfBbt::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    if (m_style.builtLine) {
        unsigned long e = 0;
        unsigned long d = 1;
        api->SettingValueGet("BBT Enabled", &e);
        if (!api->SettingValueGet("Debug Messages in Eventlog", &d)) d = 1;
        // Any nonzero value means "no table": the last partition is then
        // laid out like the others and never past the used ones.
        m_bbtOff = e ? 1 : 0;
        m_debug = d;
        char line[160];
        std::snprintf(line, sizeof line, m_style.builtLine, __DATE__, __TIME__, static_cast<int>(e),
                      static_cast<int>(d));
        api->EvtLogPost(line);
    }
    BadBlockMgr::Initialize();
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    CheckPartitions();
    if (!m_bbtOff && !imxbbt::TableFits(m_dev_blocks, m_page_sz_bytes))
        api->ExceptionThrow(553, __LINE__, m_src, "The bad-block table does not fit this device's pages.");
    if (!m_marks) {
        if (m_style.marks == ImxMpfStyle::Marks::Imx35)
            BuildMarks();
        else
            BuildMarksImx25();
    }
    for (auto*& b : m_pageBuf) {
        if (!b) b = static_cast<unsigned char*>(api->MemAlloc(m_page_sz_bytes));
        if (!b) api->ExceptionThrow(553, __LINE__, m_src, kNoMemory);
    }
    if (!m_byteMap) m_byteMap = static_cast<unsigned char*>(api->MemAlloc(m_dev_blocks));
    if (!m_byteMap) api->ExceptionThrow(553, __LINE__, m_src, kNoMemory);
    std::memset(m_byteMap, 0, m_dev_blocks);
    m_core.MapOutsideAsIdentity(true);
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    // The table reading translates before any detection filled the maps.
    m_core.IdentityMaps();
    Select();
}

void ImxMpfBbt::CheckPartitions()
{
    FlashProgAPI* api = m_flashapi_p;
    m_used = 0;
    for (std::uint32_t p = 0; p < m_core.Count(); ++p) {
        if (m_core.Used(p)) m_used = p + 1;
        const std::int32_t start = Signed(m_core.Start(p));
        const std::int32_t end = Signed(m_core.End(p));
        if (end == -1) continue;
        const std::int64_t size = static_cast<std::int64_t>(end) - start + 1;
        // A used partition below block 0 would wrap every walk over it.
        if (m_core.Used(p) && start < 0)
            api->ExceptionThrow(553, __LINE__, m_src, "Partition Start Address is invalid value.");
        if (end < start) api->ExceptionThrow(553, __LINE__, m_src, "Partition Start address exceeds end address.");
        if (size < static_cast<std::int64_t>(m_core.Length(p)))
            api->ExceptionThrow(553, __LINE__, m_src, m_style.lengthText);
        if (p > 0 && Signed(m_core.End(p - 1)) >= start)
            api->ExceptionThrow(553, __LINE__, m_src, "Partition overlap.");
    }
}

void ImxMpfBbt::Select()
{
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) api->BlockSelectSet(1, b, 0);
    for (std::uint32_t p = 0; p < m_used; ++p) {
        if (!m_core.Used(p)) continue;
        const std::uint64_t start = m_core.Start(p);
        const std::uint64_t end = m_core.End(p);
        if (p + 1 == m_used && !m_bbtOff) {
            // The table partition: its blocks from the top down.
            const std::uint64_t count = m_style.topBlocks ? m_style.topBlocks : m_core.Length(p);
            for (std::uint64_t i = 0; i < count && end >= start + i; ++i)
                api->BlockSelectSet(1, static_cast<unsigned long>(end - i), 1);
        } else {
            for (std::uint64_t b = start; b < start + m_core.Length(p); ++b)
                api->BlockSelectSet(1, static_cast<unsigned long>(b), 1);
        }
    }
    api->BlockSelectCommit();
}

void ImxMpfBbt::BuildMarks()
{
    FlashProgAPI* api = m_flashapi_p;
    m_marks = partitionmarks::BuildFromSettings(api, kMarkEntries, m_dev_word_size, m_page_size, m_src);
    // 8-bit 512-byte pages carry their factory mark in byte 5 only.
    if (m_dev_word_size == 1 && m_page_size == 512) {
        unsigned long valid = 0;
        unsigned long offset = 0;
        api->SettingValueGet("Special BB Mark Valid", &valid);
        api->SettingValueGet("Bad Block Marker Offset", &offset);
        if (!(valid && offset == 0)) m_marks[0] = specialmark::kNoMark;
    }
}

void ImxMpfBbt::BuildMarksImx25()
{
    FlashProgAPI* api = m_flashapi_p;
    const unsigned short code = partitionmarks::FactoryMarkCode(api, m_dev_word_size, m_src);
    const unsigned long d = m_dev_word_size == 1 && m_page_size == 512 ? 5 : 0;
    unsigned long v = d;
    if (!api->SettingValueGet("Bad Block Marker Offset", &v)) v = d;
    // A 16-bit device takes the offset in bytes: its word holds two.
    const unsigned long entry = m_dev_word_size == 2 ? v / 2 : v;
    if (entry >= kMarkEntries - 1)
        api->ExceptionThrow(553, __LINE__, m_src, "Unexpected setting for Bad Block Marker Offset");
    m_marks = SchemeHostAllocFilled<unsigned short>(api, kMarkEntries * sizeof(unsigned short), 0, m_src, __LINE__);
    m_marks[kMarkEntries - 1] = specialmark::kEnd;
    m_marks[d] = code;
    m_marks[entry] = code;
}

// ------------------------------------------------------------ translation

void ImxMpfBbt::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(552, __LINE__, m_src, "Wrong Block # Passed In");
    m_core.Translate(logical, physical);
}

std::uint32_t ImxMpfBbt::GetPreProgBlock(unsigned long, unsigned long* physical)
{
    const std::uint32_t last = m_dev_blocks - 1;
    BlockNumTranslate(last, physical);
    char line[64];
    std::snprintf(line, sizeof line, "PreProgram (BB-table) Block # %d ", static_cast<int>(last));
    m_flashapi_p->EvtLogPost(line);
    return last;
}

// ------------------------------------------------------------ maps

bool ImxMpfBbt::Listed(int lane, std::uint64_t block) const
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t n = list ? ListedInList(lane) : 0;
    for (std::uint32_t i = 0; i < n; ++i)
        if (list[i].bad_blk == block) return true;
    return false;
}

bool ImxMpfBbt::PlaceTop(int lane, std::uint32_t& bad)
{
    const std::uint32_t p = m_used - 1;
    const std::int64_t start = m_core.Start(p);
    const std::int64_t end = m_core.End(p);
    bad = m_core.BadBlocks(lane, p);
    const std::int64_t count = m_style.topBlocks ? m_style.topBlocks : m_core.Length(p);
    const int socket = static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1));
    std::int64_t candidate = end;
    std::int64_t placed = 0;
    for (std::int64_t logical = end; logical > end - count && logical >= start; --logical) {
        while (candidate >= start && Listed(lane, static_cast<std::uint64_t>(candidate))) --candidate;
        if (candidate < start) return false;
        if (m_style.topBlocks && logical - candidate > static_cast<std::int64_t>(m_style.topBlocks)) return false;
        m_core.SetMapEntry(lane, static_cast<std::uint32_t>(logical), static_cast<std::uint32_t>(candidate));
        if (candidate != logical) {
            if (m_style.topBlocks) {
                Trace(1, "Mapped socket: %d  BB/PP-table %d blocks to: %d \n", socket, static_cast<int>(logical),
                      static_cast<int>(candidate));
            } else if (logical == m_dev_blocks - 1) {
                char line[80];
                std::snprintf(line, sizeof line, "Mapped socket: %d  BB/PP-table blocks to: %d ", socket,
                              static_cast<int>(candidate));
                m_flashapi_p->EvtLogPost(line);
            }
        }
        --candidate;
        ++placed;
    }
    return !m_style.topBlocks || placed == count;
}

bool ImxMpfBbt::MapAll()
{
    // One report per lane: a lane short in several partitions is failed once.
    unsigned reported = 0;
    bool noneLeft = MapLanesOnce(reported);
    if (m_bbtOff || m_used == 0) return noneLeft;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane)) || (reported & (1u << lane))) continue;
        std::uint32_t bad = 0;
        if (PlaceTop(lane, bad)) continue;
        char line[96];
        std::snprintf(line, sizeof line, m_style.tooManyLine, static_cast<int>(bad), static_cast<int>(m_used - 1),
                      static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
        m_flashapi_p->EvtLogPost(line);
        if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << lane), bad,
                                        kPlaceReport) == 0)
            noneLeft = true;
    }
    return noneLeft;
}

bool ImxMpfBbt::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapAll();
    if (m_style.logMaps) LogMaps();
    return noneLeft;
}

void ImxMpfBbt::LogMaps()
{
    FlashProgAPI* api = m_flashapi_p;
    const unsigned active = ActiveLaneMask();
    char line[96];
    for (int lane = MAX_SOCKET_NUM - 1; lane >= 0; --lane) {
        if (!(active & (1u << lane))) continue;
        api->EvtLogPost("Skt P StartB EndB Size BB");
        for (std::uint32_t p = 0; p < m_used; ++p) {
            if (!m_core.Used(p)) continue;
            std::snprintf(line, sizeof line, "%3X %1X %4d %4d %4d %4d",
                          static_cast<unsigned>(SocketNumChange(static_cast<unsigned long>(lane) + 1)), p,
                          Signed(m_core.Start(p)), Signed(m_core.End(p)), Signed(m_core.Length(p)),
                          static_cast<int>(m_core.BadBlocks(lane, p)));
            api->EvtLogPost(line);
        }
    }
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const std::uint32_t* map = m_core.Map(lane);
        if (!map || !m_bad_blk_list[lane]) continue;
        for (std::uint32_t i = 0; i < ListedInList(lane); ++i) {
            const std::uint32_t b = m_bad_blk_list[lane][i].bad_blk;
            if (b >= m_dev_blocks) continue;
            std::snprintf(line, sizeof line, "SKT:%d, Blocks mapped %d --> %d",
                          static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)), static_cast<int>(b),
                          Signed(map[b]));
            api->EvtLogPost(line);
        }
    }
}

// ------------------------------------------------------------ table reading

int ImxMpfBbt::BB_InitialHandleBBMark()
{
    m_foundIndex = -1;
    // A new device set: nothing found yet on any lane.
    for (auto& b : m_foundBlock) b = 0;
    if (m_byteMap) std::memset(m_byteMap, 0, m_dev_blocks);
    m_core.IdentityMaps();
    return 1;
}

int ImxMpfBbt::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || index >= kTablePages) return 0;
    block = static_cast<int>(m_dev_blocks) - kTablePages + index;
    page = 0;
    return 1;
}

int ImxMpfBbt::BB_TableAnalyzeResult(int index, unsigned short** data)
{
    if (index < 0 || index >= kTablePages || !m_byteMap) return 0;
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t block = m_dev_blocks - kTablePages + static_cast<std::uint32_t>(index);
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data[s] || !m_pageBuf[s]) continue;
        BBTable_Flexmemcpy(m_pageBuf[s], reinterpret_cast<unsigned char*>(data[s]), 0, 0);
        BBMgr_SwapEndian(m_pageBuf[s], 0, nullptr, 0);
        const std::span<const std::uint8_t> page(m_pageBuf[s], m_page_sz_bytes);
        if (!imxbbt::HoldsMainTable(page)) continue;
        imxbbt::ForEachBadCell(page, m_dev_blocks, [&](std::uint32_t k) {
            if (k != block) {
                m_byteMap[k] |= static_cast<unsigned char>(1u << s);
                return;
            }
            // The table's own block holds the table: it is good for us.
            const unsigned long back = m_style.ownBlockBack ? block : m_dev_blocks - 1;
            api->BlockSelectSet(0, back, 1);
            api->BlockSelectSet(1, back, 1);
            api->BlockSelectCommit();
            Trace(1, "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", s,
                  static_cast<int>(block), index);
        });
        m_foundBlock[s] = block;
        m_foundIndex = index;
        Trace(1, "BB-Signature found in device: %d  block: %d  index: %d", s, static_cast<int>(block), index);
    }
    return 1;
}

bool ImxMpfBbt::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!table || m_foundIndex < 0) return false;
    FlashProgAPI* api = m_flashapi_p;
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || m_foundBlock[s] != 0) continue;
        char line[64];
        std::snprintf(line, sizeof line, "Fresh and Reprogram devices are mixed %x", 1u << s);
        api->EvtLogPost(line);
        api->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << s), kMixedReport, 1);
    }
    std::memcpy(table, m_byteMap, m_dev_blocks);
    return true;
}

// ------------------------------------------------------------ table pages

void ImxMpfBbt::PutSectorCodes(unsigned char* page) const
{
    if (m_style.code == ImxMpfStyle::Code::ReedSolomon) {
        imxbbt::PutReedSolomon({page, m_page_sz_bytes}, m_dev_blocks);
        return;
    }
    for (std::size_t s = 0; s < imxbbt::SectorsFor(m_dev_blocks); ++s) {
        unsigned char* sector = page + s * imxbbt::kSectorBytes;
        codes::ComputeECC_V1(sector, sector + imxbbt::kCheckAt, 0);
    }
}

void ImxMpfBbt::SelfTest(codes::BbtCopy copy)
{
    std::array<std::uint8_t, imxbbt::kSectorBytes> sector;
    imxbbt::EmptySector(sector, copy);
    const std::uint8_t* got = sector.data() + imxbbt::kCheckAt;
    bool same = false;
    if (m_style.code == ImxMpfStyle::Code::ReedSolomon) {
        calc_ecc(sector.data(), sector.data() + imxbbt::kSectorData);
        const auto& ref = copy == codes::BbtCopy::Main ? kRsEmptyMain : kRsEmptyMirror;
        same = std::memcmp(got, ref.data(), ref.size()) == 0;
    } else {
        codes::ComputeECC_V1(sector.data(), sector.data() + imxbbt::kCheckAt, 0);
        same = std::memcmp(got, kMeccEmpty.data(), kMeccBytes) == 0;
    }
    Trace(1, "ecc-SanityChk %X %X %X %X %X %X %X %X %X", got[0], got[1], got[2], got[3], got[4], got[5], got[6],
          got[7], got[8]);
    if (same) return;
    char line[64];
    std::snprintf(line, sizeof line, "BB-TABLE ECC Calculation Error! %X %X %X ", got[0], got[1], got[2]);
    m_flashapi_p->EvtLogPost(line);
    m_flashapi_p->ExceptionThrow(552, __LINE__, m_src, "Bbt0 Signature has wrong ECC value.");
}

void ImxMpfBbt::BuildTablePage(int lane, codes::BbtCopy copy)
{
    unsigned char* buf = m_pageBuf[lane];
    const std::span<std::uint8_t> page(buf, m_page_sz_bytes);
    imxbbt::BuildPage(page, copy);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t n = list ? ListedInList(lane) : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t b = list[i].bad_blk;
        if (!imxbbt::MarkBad(page, m_dev_blocks, b)) continue;
        Trace(2, "Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", lane, copy == codes::BbtCopy::Main ? 0 : 1,
              static_cast<int>(b), static_cast<unsigned>(imxbbt::CellByte(b)), buf[imxbbt::CellByte(b)],
              codes::kBbtCellClearMask[b % 4]);
    }
    // A 16-bit controller sees the page's bytes pairwise swapped; the codes
    // cover the bytes as it sees them.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
    PutSectorCodes(buf);
    const unsigned char* c0 = buf + imxbbt::kCheckAt;
    Trace(1, "ecc-tbl0Check %X %X %X %X %X %X %X %X %X", c0[0], c0[1], c0[2], c0[3], c0[4], c0[5], c0[6], c0[7],
          c0[8]);
    if (imxbbt::SectorsFor(m_dev_blocks) > 1) {
        const unsigned char* c1 = c0 + imxbbt::kSectorBytes;
        Trace(1, "ecc-tbl1Check %X %X %X %X %X %X %X %X %X", c1[0], c1[1], c1[2], c1[3], c1[4], c1[5], c1[6], c1[7],
              c1[8]);
    }
}

int ImxMpfBbt::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                           ImagePageInfo& window)
{
    const bool tableBlock = block < m_dev_blocks && block + 2 >= m_dev_blocks;
    if (tableBlock && page == 0 && m_style.builtLine) {
        char line[96];
        std::snprintf(line, sizeof line, "PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block),
                      static_cast<int>(page), static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_bbtOff));
        m_flashapi_p->EvtLogPost(line);
    }
    if (page >= m_pages_per_blk) Raise(40, __LINE__, nullptr);
    if (!tableBlock || m_bbtOff) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 && !m_style.blankTablePages) {
        if (block < m_img_blocks) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
        // A table block past the image: its other pages have no image
        // bytes and stay erased.
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        return 0;
    }
    if (page != 0) {
        // The rest of a table block stays erased.
        std::memset(m_pageBuf[0], 0xFF, m_page_sz_bytes);
        mode = DATA_MODE_SHARED;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pageBuf[0];
        return 0;
    }
    // Table pages need no image bytes: they are built whether or not the
    // host's window holds the block.
    const codes::BbtCopy copy = block == m_dev_blocks - 1 ? codes::BbtCopy::Main : codes::BbtCopy::Mirror;
    SelfTest(copy);
    mode = DATA_MODE_PER_SOCKET;
    const unsigned active = ActiveLaneMask();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) {
            data[s] = nullptr;
            continue;
        }
        BuildTablePage(s, copy);
        data[s] = m_pageBuf[s];
    }
    Trace(1, "Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block), static_cast<int>(page),
          static_cast<unsigned>(m_page_sz_bytes), active);
    return 0;
}
