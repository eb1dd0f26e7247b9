#include "BBMgr_Datalight_FlashFX_Tera.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Datalight_FlashFX_Tera";

BB_SCHEME_REGISTER(BBMgr_Datalight_FlashFX_Tera, 118, 0x107, "Datalight FlashFX Tera")

namespace {
constexpr FlashFxHeaderBase::Style kStyle{1, true, 20};
constexpr unsigned char kFixedEcc = 0xC2;
// Per main-area size: spare bytes 0-5 and the two fixed ECC bytes.
struct SpareLayout {
    std::uint32_t main;
    unsigned char head[6];
    unsigned fixedEcc;
};
constexpr SpareLayout kLayouts[] = {{512, {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 11},
                                    {2048, {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 44}};
}  // namespace

BBMgr_Datalight_FlashFX_Tera::BBMgr_Datalight_FlashFX_Tera(
    unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
    unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : FlashFxHeaderBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                        dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                        dev_max_img_size, bb_mark_offset, kSrc, kStyle)
{
}

BBMgr_Datalight_FlashFX_Tera::~BBMgr_Datalight_FlashFX_Tera() { dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n"); }

void BBMgr_Datalight_FlashFX_Tera::Initialize()
{
    ReadSizes();
    m_ecc_pos = m_mainarea_sz_bytes == 512 ? 8 : 32;
    unsigned long value = 0;
    if (!m_flashapi_p->SettingValueGet("ECC store from", &value))
        Fail(545, __LINE__, "<<ECC store from>> missed, check Database !!!");
    // The sector codes must end inside the spare area.
    if (value + static_cast<unsigned long>(kSectorEccBytes) * Sectors() > m_spare_sz_bytes)
        Fail(545, __LINE__, "<<ECC store from>> leaves no room for the sector ECC");
    m_ecc_pos = static_cast<std::uint32_t>(value);
    dbgprintf("m_ECCStoreFrom_Byte = %x\n", static_cast<unsigned>(m_ecc_pos));
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_serial));
    BadBlockMgr::Initialize();
    AllocateHeaders();
    LogAndSelect();
}

int BBMgr_Datalight_FlashFX_Tera::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                              unsigned char** data, ImagePageInfo& window)
{
    const int r = FlashFxHeaderBase::PageDataGet(block, page, mode, data, window);
    if (!IsHeaderPage(block, page)) return r;
    const SpareLayout* layout = nullptr;
    for (const SpareLayout& l : kLayouts)
        if (l.main == m_mainarea_sz_bytes) layout = &l;
    if (!layout) Fail(545, __LINE__, nullptr);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* spare = data[lane] + m_mainarea_sz_bytes;
        std::memcpy(spare, layout->head, sizeof layout->head);
        spare[layout->fixedEcc] = spare[layout->fixedEcc + 1] = kFixedEcc;
        PutSectorSwEcc(data[lane], m_ecc_pos);
        // The whole page into the other byte order on a 16-bit bus.
        BBMgr_SwapEndian(data[lane], m_page_sz_bytes, nullptr, 0);
    }
    return r;
}
