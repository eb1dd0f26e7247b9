#include "BBMgr_Datalight_v33_BCM5892.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "FlashFxCodes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Datalight_v33_BCM5892";

BB_SCHEME_REGISTER_UNIT(BBMgrDatalight_v33_BCM5892, BBMgr_Datalight_v33_BCM5892, 73, 0xD0,
                        "FlashFX Pro 3.3 with BCM5892")

namespace {
constexpr unsigned char kStatus = 0x0F;
constexpr unsigned kSpareCodeBytes = 2;
// Per main-area size: the status byte, the signature and the spare bytes
// the spare code covers.
struct SpareLayout {
    std::uint32_t main;
    unsigned status;
    unsigned signature;
    unsigned covered;
};
constexpr SpareLayout kLayouts[] = {{512, 4, 0, 8}, {2048, 1, 2, 32}};
}  // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(
    unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
    unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgrDatalight_v33(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                         dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                         dev_max_img_size, bb_mark_offset, kSrc)
{
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

void BBMgrDatalight_v33_BCM5892::Initialize()
{
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    BBMgrDatalight_v33::Initialize();
    m_ecc_pos = m_mainarea_sz_bytes == 512 ? 8 : 32;
    unsigned long value = 0;
    if (m_flashapi_p->SettingValueGet("ECC store from", &value)) {
        // The sector codes and the two spare-code bytes after them must end
        // inside the spare area.
        const long most = static_cast<long>(m_spare_sz_bytes) - static_cast<long>(kSectorEccBytes * Sectors()) -
                          static_cast<long>(kSpareCodeBytes);
        if (static_cast<long>(value) <= most)
            m_ecc_pos = static_cast<std::uint16_t>(value);
        else
            Log("WARNNING! The value %lu of [ECC store from] is invalid, max #%ld allowed\n", value, most);
    }
    Log("ECC result store from #%d byte of spare area, 0 based.\n", m_ecc_pos);
}

void BBMgrDatalight_v33_BCM5892::WriteSpare(unsigned char* page)
{
    const SpareLayout* layout = nullptr;
    for (const SpareLayout& l : kLayouts)
        if (l.main == m_mainarea_sz_bytes) layout = &l;
    if (!layout) Fail(553, __LINE__, "Page size note supported yet!\n");
    unsigned char* spare = page + m_mainarea_sz_bytes;
    spare[layout->status] = kStatus;
    std::memcpy(spare + layout->signature, kSpareSignature, sizeof kSpareSignature);
    PutSectorSwEcc(page, m_ecc_pos);
    unsigned char block[kSectorBytes];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, spare, layout->covered);
    const std::uint32_t e = codes::NANDCalcSwEcc(block, sizeof block);
    const unsigned at = m_ecc_pos + kSectorEccBytes * Sectors();
    spare[at] = static_cast<unsigned char>(~e);
    spare[at + 1] = static_cast<unsigned char>(~(e >> 12));
}

int BBMgrDatalight_v33_BCM5892::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                            unsigned char** data, ImagePageInfo& window)
{
    const int r = BBMgrDatalight_v33::PageDataGet(block, page, mode, data, window);
    if (!IsHeaderPage(block, page)) return r;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        BBMgr_SwapEndian(data[lane], 0, nullptr, 0);
        WriteSpare(data[lane]);
        BBMgr_SwapEndian(data[lane], 0, nullptr, 0);
    }
    return r;
}
