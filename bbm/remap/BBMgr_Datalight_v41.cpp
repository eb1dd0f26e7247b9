#include "BBMgr_Datalight_v41.h"

#include "BBSchemeRegistry.h"
#include "FlashFxCodes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Datalight_v41";

BB_SCHEME_REGISTER_UNIT(BBMgrDatalight_v41, BBMgr_Datalight_v41, 78, 0xD2, "Datalight FlashFX Pro 4.1")

namespace {
constexpr unsigned kSectorBytes = 512;
constexpr unsigned kEccBytes = 3;
constexpr unsigned char kBlockStatus = 0x0F;
constexpr std::uint16_t kHwEccStatusPos = 3;
}  // namespace

BBMgrDatalight_v41::BBMgrDatalight_v41(unsigned long dev_blocks, unsigned long img_blocks,
                                       unsigned long pages_per_blk, unsigned long blk_bad_max,
                                       unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p,
                                       unsigned char dev_word_bits, unsigned long die_start_addr,
                                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                                       unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                       unsigned long bb_mark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                        dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                        dev_max_img_size, bb_mark_offset, kSrc)
{
    dbgprintf("BBMgrDatalight_v41 construct\n");
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

void BBMgrDatalight_v41::Initialize()
{
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    unsigned long value = 0;
    const auto FitsSpare = [this](unsigned long v) { return m_spare_sz_bytes >= kEccBytes && v <= m_spare_sz_bytes - kEccBytes; };
    // A copy must end inside the spare area; another value is ignored.
    if (m_flashapi_p->SettingValueGet("ECC1 store from", &value) && FitsSpare(value))
        m_ecc1_pos = static_cast<std::uint16_t>(value);
    if (m_flashapi_p->SettingValueGet("ECC2 store from", &value) && FitsSpare(value))
        m_ecc2_pos = static_cast<std::uint16_t>(value);
    m_status_pos = static_cast<std::uint16_t>(m_ecc2_pos - 1);
    if (m_flashapi_p->SettingValueGet("Hardware ECC", &value) && value == 1) {
        m_hw_ecc = true;
        m_status_pos = kHwEccStatusPos;
    }
    if (m_flashapi_p->SettingValueGet("Block Status Position", &value)) m_status_pos = static_cast<std::uint16_t>(value);
    if (m_hw_ecc)
        Log("HW ECC will be used for the header.");
    else
        Log("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.", m_ecc1_pos, m_ecc2_pos);
    if (m_status_pos < m_spare_sz_bytes)
        Log("Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_status_pos);
    if (m_flashapi_p->SettingValueGet("FlashFX: Header ECC", &value) && value == 0) m_header_ecc = false;
}

void BBMgrDatalight_v41::WriteHeaderSpare(unsigned char* page)
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    if (m_status_pos < m_spare_sz_bytes) spare[m_status_pos] = kBlockStatus;
    if (m_hw_ecc) return;
    // The code is over the little-endian image; the status byte above sits
    // at its place in device order.
    BBMgr_SwapEndian(page, 0, nullptr, 0);
    const unsigned distance = m_ecc1_pos > m_ecc2_pos ? m_ecc1_pos - m_ecc2_pos : m_ecc2_pos - m_ecc1_pos;
    const unsigned sectors = m_mainarea_sz_bytes / kSectorBytes;
    for (unsigned i = 0; i < sectors && kEccBytes * (i + 1) <= distance; ++i) {
        const std::uint32_t e = codes::DclEccGenerate(page + kSectorBytes * i, kSectorBytes);
        const unsigned char stored[kEccBytes] = {static_cast<unsigned char>(e >> 14), static_cast<unsigned char>(e >> 6),
                                                 static_cast<unsigned char>(e << 2 | 3)};
        for (unsigned pos : {unsigned{m_ecc1_pos}, unsigned{m_ecc2_pos}}) {
            const unsigned at = pos + kEccBytes * i;
            if (at + kEccBytes > m_spare_sz_bytes) continue;
            for (unsigned b = 0; b < kEccBytes; ++b) spare[at + b] = stored[b];
        }
    }
    BBMgr_SwapEndian(page, 0, nullptr, 0);
}

int BBMgrDatalight_v41::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                    ImagePageInfo& window)
{
    const int r = BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
    // The base hands out each lane's BMP page of the copy.
    if (!IsBmpBlock(block) || page != 0) return r;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if (m_header_ecc) WriteHeaderSpare(data[lane]);
    return r;
}
