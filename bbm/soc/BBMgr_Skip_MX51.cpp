#include "BBMgr_Skip_MX51.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "ImxNfcBch.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = BBMgr_Skip_MX51::kLayout.src;

BB_SCHEME_REGISTER(BBMgr_Skip_MX51, 64, 0xb1, "Skip_MX51")

namespace {

using namespace boottable;

// Four pages; the first 512 data bytes are followed by 26 spare bytes.
// Page 0 of each lane's copy:
//
//   page byte  0 .. 3      B1 B1 0D 40 (checked in the image)
//              40 .. 43    02 00 00 CB
//              52 .. 55    first block (physical N - B - 4)
//              56 .. 59    1
//              60 .. 63    1
//              68 .. 71    listed bad blocks
//              96 ..       records (page byte = data offset, + 26 from 512)
//              524 .. 537  BCH parity of bytes 0 .. 523 (chunk 0)
//              538 .. 1061 chunk 1, its parity at 1062 .. 1075

constexpr std::uint32_t kMarkerWordAt = 40;
constexpr std::uint32_t kMarkerWord = 0xCB000002;
constexpr std::uint32_t kOneAt = 56;
constexpr std::uint32_t kOneAt2 = 60;
constexpr std::uint32_t kChunk0 = 0;
constexpr std::uint32_t kChunk1 = kMx51ChunkBytes + kMx51ParityBytes;

// The "BADT" page: the signature (checked in the image), the listed count,
// then as many listed blocks as end before the chunk's parity.
//
//   page byte  0 .. 3      "BADT"
//              4 .. 7      listed count f
//              8 ..        blocks, 4 bytes each, up to byte 523
//              524 .. 537  BCH parity of bytes 0 .. 523
constexpr unsigned char kBadtSignature[4] = {'B', 'A', 'D', 'T'};
constexpr std::uint32_t kBadtCountAt = 4;
constexpr std::uint32_t kBadtListAt = 8;
constexpr std::uint32_t kBadtListFits = (kMx51ChunkBytes - kBadtListAt) / 4;

// "Bad Block Marker Offset" on a 4096-word main area: setting -> mark offset.
constexpr const char* kMarkOffsetSetting = "Bad Block Marker Offset";
constexpr std::uint32_t kMarkOffsetMainWords = 4096;
struct MarkOffset {
    unsigned long setting;
    std::uint32_t offset;
};
constexpr MarkOffset kMarkOffsets[] = {{0, 0}, {2, 96}, {3, 183}};
// A 512-word main area also tests spare word 5.
constexpr std::uint32_t kSmallPageWords = 512;
constexpr std::uint32_t kSmallPageMark = 5;

void PutChunkParity(std::uint8_t* page, std::uint32_t chunk)
{
    ECC_Skip_MX51_14BYTE(page + chunk, page + chunk + kMx51ChunkBytes);
}

}  // namespace

void BBMgr_Skip_MX51::ReadSettings()
{
    dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes));
    unsigned long v = 0;
    if (!m_flashapi_p->SettingValueGet(kMarkOffsetSetting, &v)) return;
    for (const MarkOffset& m : kMarkOffsets) {
        if (m.setting != v) continue;
        if (m_page_size != kMarkOffsetMainWords)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Invalid setting for \"BB Marker Offset\"");
        m_bad_blk_mark_offset = m.offset;
    }
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51()
{
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    for (auto*& buf : m_lane_buf) SchemeHostFree(m_flashapi_p, buf);
    SchemeHostFree(m_flashapi_p, m_special_bbmark);
}

void BBMgr_Skip_MX51::Initialize()
{
    ImxBootSkipBase::Initialize();
    FindBadBlockPage();
    if (!m_special_bbmark) MakeMarkArray();
    for (auto*& buf : m_lane_buf) {
        if (buf) continue;
        buf = static_cast<unsigned char*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
        if (!buf) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No Enough memory allocated\n");
    }
}

void BBMgr_Skip_MX51::FindBadBlockPage()
{
    // The block of the last used record: the one before the first zero
    // block field (the last such pair when there are several).
    m_has_bbt_block = false;
    for (std::uint32_t i = 1; i < kRecords; ++i)
        if (m_records[i].block == 0 && m_records[i - 1].block != 0) {
            m_has_bbt_block = true;
            m_bbt_block = m_records[i - 1].block;
        }
}

void BBMgr_Skip_MX51::MakeMarkArray()
{
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "device data width specified neither 16 nor 8!?");
    const unsigned short code = m_dev_word_size == 1 ? specialmark::kLowByte : specialmark::kWholeWord;
    unsigned long valid = 0;
    unsigned long at = 0;
    m_flashapi_p->SettingValueGet("Special BB Mark Valid", &valid);
    if (valid) {
        m_flashapi_p->SettingValueGet(kMarkOffsetSetting, &at);
        // The last entry ends the array.
        if (at >= kMarkEntries - 1) {
            char text[96];
            std::snprintf(text, sizeof text, "Unexpected setting for %s", kMarkOffsetSetting);
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, text);
        }
    }
    unsigned short* codes = specialmark::Allocate(m_flashapi_p, kMarkEntries);
    if (!codes) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No Enough memory allocated\n");
    codes[0] = code;
    if (m_page_size == kSmallPageWords) codes[kSmallPageMark] = code;
    if (valid) codes[at] = code;
    codes[kMarkEntries - 1] = specialmark::kEnd;
    m_special_bbmark = codes;
}

void BBMgr_Skip_MX51::OnWrongSignature()
{
    m_flashapi_p->EvtLogPost("Wrong QRT Signature in data file");
    dbgprintf("Wrong QRT Signature.\n");
}

void BBMgr_Skip_MX51::NewDevicesNotify()
{
    ImxBootSkipBase::NewDevicesNotify();
    for (bool& r : m_bbt_reported) r = false;
}

void BBMgr_Skip_MX51::PatchLaneTable(int lane, std::uint8_t* copy)
{
    PatchCommonFields(lane, copy);
    PutLe32(copy + kMarkerWordAt, kMarkerWord);
    PutLe32(copy + kOneAt, 1);
    PutLe32(copy + kOneAt2, 1);
    PutChunkParity(copy, kChunk0);
    PutChunkParity(copy, kChunk1);
}

int BBMgr_Skip_MX51::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                 ImagePageInfo& window)
{
    if (!m_has_bbt_block || block != m_bbt_block || page != 0 || !m_lane_buf[0])
        return ImxBootSkipBase::PageDataGet(block, page, mode, data, window);
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned char* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!BuildBadBlockPage(lane, image)) return r;
        data[lane] = m_lane_buf[lane];
    }
    return r;
}

bool BBMgr_Skip_MX51::BuildBadBlockPage(int lane, const unsigned char* image)
{
    unsigned char* page = m_lane_buf[lane];
    std::memcpy(page, image, m_page_sz_bytes);
    const std::uint32_t listed = ListedInList(lane);
    if (listed == 0) return true;
    if (std::memcmp(page, kBadtSignature, sizeof kBadtSignature) != 0 && !m_bbt_reported[lane]) {
        m_bbt_reported[lane] = true;
        char text[64];
        std::snprintf(text, sizeof text, "BBT Signature is not correct in SKT%d",
                      static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
        // The page is built all the same for a socket that goes on.
        if (ReportLane(lane, text)) return false;
    }
    PutLe32(page + kBadtCountAt, listed);
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    for (std::uint32_t i = 0; i < listed && i < kBadtListFits; ++i) PutLe32(page + kBadtListAt + 4 * i, list[i].bad_blk);
    PutChunkParity(page, kChunk0);
    return true;
}

bool BBMgr_Skip_MX51::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_Skip_MX51::GetSpecialBBmark() { return m_special_bbmark; }
