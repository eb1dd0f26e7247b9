#include "ImxMpfBbt.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ImxNfcBbt.h"
#include "PartitionMarks.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

namespace {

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
