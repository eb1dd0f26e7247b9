#include "BBMgr_Skip_MX31.h"

#include "BBSchemeRegistry.h"
#include "Hamming.h"
#include "PageBytes.h"
#include "ose.h"

static const char* const kSrc = BBMgr_Skip_MX31::kLayout.src;

BB_SCHEME_REGISTER(BBMgr_Skip_MX31, 38, 0x86, "Skip_MX31")

namespace {

// Eight pages of four NFC sectors; the codes are recomputed in the first
// twelve sectors (pages 0 to 2), the rest pass as the image has them:
//
//   sector byte  0 .. 511   data
//                512 .. 514 spare bytes the short code covers
//                518 .. 520 code of the data (low, middle, high byte)
//                521 .. 522 code of bytes 512 .. 514 (low, high byte)

constexpr std::uint32_t kSectorBytes = 528;
constexpr std::uint32_t kCodedSectors = 12;
static_assert(4 * kSectorBytes == BBMgr_Skip_MX31::kLayout.mainBytes + BBMgr_Skip_MX31::kLayout.spareBytes);
constexpr std::uint32_t kDataCodeAt = 518;
constexpr std::uint32_t kSpareCodeAt = 521;
constexpr std::uint32_t kSpareCovered = 512;

// "Bad Block Marker Offset" 1 puts the engine's mark at spare word 48.
constexpr unsigned long kMarkOffsetSetting = 1;
constexpr std::uint32_t kMarkOffset = 48;
constexpr std::uint32_t kMarkOffsetMainWords = 2048;

}  // namespace

void BBMgr_Skip_MX31::ReadSettings()
{
    unsigned long v = 0;
    if (m_flashapi_p->SettingValueGet("Bad Block Marker Offset", &v) && v == kMarkOffsetSetting) {
        if (m_page_size != kMarkOffsetMainWords)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Invalid setting for \"BB Marker Offset\"");
        m_bad_blk_mark_offset = kMarkOffset;
    }
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

void BBMgr_Skip_MX31::PatchLaneTable(int lane, std::uint8_t* copy)
{
    PatchCommonFields(lane, copy);
    for (std::uint32_t s = 0; s < kCodedSectors; ++s) {
        std::uint8_t* sector = copy + s * kSectorBytes;
        const unsigned long data = make_ecc_512byte(sector);
        const unsigned long spare = make_ecc_3byte(sector + kSpareCovered);
        PutLe16(sector + kDataCodeAt, data);
        sector[kDataCodeAt + 2] = static_cast<std::uint8_t>(data >> 16);
        PutLe16(sector + kSpareCodeAt, spare);
    }
}
