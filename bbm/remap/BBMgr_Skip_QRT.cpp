#include "BBMgr_Skip_QRT.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "BootTablePage.h"
#include "Hamming.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_QRT";

BB_SCHEME_REGISTER(BBMgr_Skip_QRT, 20, 0x54, "Skip with QRT")

namespace {

using namespace boottable;

// The factory mark: low byte of spare words 0 and 53, bad only when both
// read other than erased.
constexpr std::size_t kMarkEntries = 56;
constexpr std::uint32_t kMarkWordA = 0;
constexpr std::uint32_t kMarkWordB = 53;
constexpr std::uint32_t kMarkEnd = 54;

// Four 528-byte sectors: the table's page bytes and the sector codes.
constexpr std::uint32_t kSectors = 4;
constexpr std::uint32_t kSectorBytes = kSectorDataBytes + kSpare16;
constexpr std::uint32_t kTableBytes = kSectors * kSectorBytes;
constexpr std::uint32_t kEccAt = kSectorDataBytes + 6;   // spare bytes 6..8

// Records 0..13 hold ascending block numbers, 14 is passed through and 15
// counts from the top.
constexpr std::uint32_t kAscendingRecords = 14;
constexpr std::uint32_t kTopRecord = 15;

std::uint32_t FieldAt(std::uint32_t dataOffset) { return PageByte(dataOffset, kSpare16); }
std::uint32_t BlockFieldAt(std::uint32_t record) { return FieldAt(RecordOffset(record, kRecordBlockField)); }

}  // namespace

BBMgr_Skip_QRT::~BBMgr_Skip_QRT()
{
    dbgprintf("BBMgr_Skip_QRT: dtor\n");
    for (auto*& buf : m_lane_buf) SchemeHostFree(m_flashapi_p, buf);
    SchemeHostFree(m_flashapi_p, m_special_bbmark);
}

void BBMgr_Skip_QRT::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_dev_word_size != 1)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "device data width specified niether 16 nor 8!?");
    // The table's four sectors must lie inside the page, and the boot blocks
    // inside the blocks offered.
    if (m_page_sz_bytes < kTableBytes)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Page too small for the QRT boot table");
    if (NumBlocksProgGet() < kBootBlocks)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Too few blocks for the QRT boot blocks");

    if (!m_special_bbmark) {
        unsigned short* codes = specialmark::Allocate(m_flashapi_p, kMarkEntries);
        // Without the array the engine would be told of marks it cannot read.
        if (!codes) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Allocation of QRT Failed.");
        codes[kMarkWordA] = specialmark::kLowByte;
        codes[kMarkWordB] = specialmark::kLowByte;
        codes[kMarkEnd] = specialmark::kEnd;
        m_special_bbmark = codes;
    }
    for (auto*& buf : m_lane_buf) {
        if (buf) continue;
        buf = static_cast<unsigned char*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
        if (!buf) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Allocation of QRT Failed.");
    }
}

std::uint32_t BBMgr_Skip_QRT::NumBlocksReadGet() { return NumBlocksProgGet() - kBootBlocks; }

void BBMgr_Skip_QRT::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start)
{
    const std::uint32_t n = NumBlocksProgGet();
    if (logical + kBootBlocks < n) {
        SkipTranslate(logical, physical, start);
        return;
    }
    const std::uint32_t d = static_cast<std::uint32_t>(n - logical);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        physical[lane] = GoodBlockFromTop(m_bad_blk_list[lane], ListedInList(lane), m_dev_blocks, d);
}

int BBMgr_Skip_QRT::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || block + kBootBlocks < NumBlocksProgGet()) return r;
    const unsigned char* image = data[0];
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::memcpy(m_lane_buf[lane], image, m_page_sz_bytes);
        PatchBootTable(lane, m_lane_buf[lane]);
        data[lane] = m_lane_buf[lane];
    }
    return r;
}

void BBMgr_Skip_QRT::PatchBootTable(int lane, std::uint8_t* page)
{
    const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
    const std::uint32_t listed = list ? ListedInList(lane) : 0;

    // Rule A: the first block moves past every listed block at or below it.
    std::uint32_t first = GetLe32(page + FieldAt(kFirstBlockOffset));
    for (std::uint32_t i = 0; i < listed && list[i].bad_blk <= first; ++i) ++first;
    PutLe32(page + FieldAt(kFirstBlockOffset), first);
    PutLe32(page + FieldAt(kBadCountOffset), listed);

    std::uint32_t field[kRecords];
    for (std::uint32_t i = 0; i < kRecords; ++i) field[i] = GetLe32(page + BlockFieldAt(i));
    std::uint32_t run = 1;
    while (run < kAscendingRecords && field[run] > field[run - 1]) ++run;

    // Rule B: each listed block pushes up every field of the run at or above it.
    for (std::uint32_t e = 0; e < listed; ++e)
        for (std::uint32_t i = 0; i < run; ++i)
            if (field[i] >= list[e].bad_blk) ++field[i];
    // Rule C: the top-counted field steps down past listed blocks at or above it.
    for (std::uint32_t e = listed; e-- > 0;)
        if (list[e].bad_blk >= field[kTopRecord]) --field[kTopRecord];
    for (std::uint32_t i = 0; i < run; ++i) PutLe32(page + BlockFieldAt(i), field[i]);
    PutLe32(page + BlockFieldAt(kTopRecord), field[kTopRecord]);

    for (std::uint32_t s = 0; s < kSectors; ++s) {
        std::uint8_t* sector = page + s * kSectorBytes;
        unsigned short words[kSectorDataBytes / 2];
        for (std::uint32_t m = 0; m < kSectorDataBytes / 2; ++m) words[m] = GetLe16(sector + 2 * m);
        const unsigned long c = make_ecc_256word(words);
        sector[kEccAt] = static_cast<std::uint8_t>(c);
        sector[kEccAt + 1] = static_cast<std::uint8_t>(c >> 8);
        sector[kEccAt + 2] = static_cast<std::uint8_t>(c >> 16);
    }
}

unsigned long BBMgr_Skip_QRT::make_ecc_256word(const unsigned short* words)
{
    // Bit b of word m has address 16m + b: on the little-endian byte view
    // that is 8 x byte + bit, the address order of the i.MX NFC code.
    std::uint8_t bytes[kSectorDataBytes];
    for (std::uint32_t m = 0; m < kSectorDataBytes / 2; ++m) PutLe16(bytes + 2 * m, words[m]);
    return make_ecc_512byte(bytes);
}

bool BBMgr_Skip_QRT::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_Skip_QRT::GetSpecialBBmark() { return m_special_bbmark; }
