#include "BBMgr_GBBM2_UPCB.h"

#include <cstring>

#include "BBSchemeRegistry.h"
#include "PageBytes.h"
#include "PcbPages.h"

static const char* const kSrc = "bbm\\BBMgr_GBBM2_UPCB";

BB_SCHEME_REGISTER(BBMgr_GBBM2_UPCB, 7, 0x1C, "Samsung GBBM2_UPCB")

namespace {
constexpr std::uint32_t kNextAfterUpcb2 = 0, kLastDeviceBlock = 1, kDllHandle = 2;
}  // namespace

BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                   unsigned long die_start_addr, unsigned long die_img_start_addr,
                                   unsigned long die_end_addr, unsigned long die_img_end_addr,
                                   unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_GBBM2(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset, kSrc, true)
{
    m_dtor_text = "BBMgr_GBBM2_UPCB: dtor\n";
}

void BBMgr_GBBM2_UPCB::Initialize()
{
    InitializeWith([this] {
        unsigned long value = 0;
        SFValueGetPrivate("LPCB location in image file", &value, __LINE__, m_src);
        m_LPCB_Location = kNextAfterUpcb2;
        if (value == kNextAfterUpcb2) {
            Log("m_LPCB_Location=0, Next block after UPCB#2");
        } else if (value == kLastDeviceBlock) {
            Log("m_LPCB_Location=1, Last block of device image");
            m_LPCB_Location = kLastDeviceBlock;
        } else if (value == kDllHandle) {
            Log("m_LPCB_Location=2, Last block of device image (DLL handle)");
        } else {
            Log("Error: m_LPCB_Location = %lu is larger than 2", value);
        }
    });
    m_fetched.assign(m_page_sz_bytes, 0xFF);
}

std::uint64_t BBMgr_GBBM2_UPCB::ImageOffsetOf(unsigned long block, unsigned long page)
{
    const std::uint64_t offset = (static_cast<std::uint64_t>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    const std::uint64_t imageBytes = static_cast<std::uint64_t>(m_img_blocks) * m_pages_per_blk * m_page_sz_bytes;
    if (offset >= imageBytes || page >= m_pages_per_blk) Fail(40, __LINE__, nullptr);
    return offset;
}

unsigned char* BBMgr_GBBM2_UPCB::InWindow(std::uint64_t offset, const ImagePageInfo& window) const
{
    const std::uint64_t first = window.ImageOffset();
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
    if (!window.beg_data_p || window.last_data_p < base || offset < first) return nullptr;
    const std::uint64_t windowBytes = static_cast<std::uint64_t>(window.last_data_p - base) + 1;
    const std::uint64_t rel = offset - first;
    if (rel >= windowBytes || m_page_sz_bytes > windowBytes - rel) return nullptr;
    return window.beg_data_p + static_cast<std::uintptr_t>(rel);
}

int BBMgr_GBBM2_UPCB::PageDataGetExtra(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                       unsigned char** data, ImagePageInfo& window)
{
    mode = DATA_MODE_SHARED;
    const std::uint64_t offset = ImageOffsetOf(block, page);
    unsigned char* at = InWindow(offset, window);
    if (!at) {
        // Outside the window the page comes into a buffer of this scheme,
        // never past the window's end; a short delivery is no page.
        at = m_fetched.data();
        if (m_fetched.size() < m_page_sz_bytes ||
            m_flashapi_p->ImageDataGet(offset, &at, m_page_sz_bytes) < m_page_sz_bytes)
            Fail(40, __LINE__, nullptr);
    }
    AllLanes(data, at);
    return 0;
}

unsigned char* BBMgr_GBBM2_UPCB::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                                 ImagePageInfo& window)
{
    if (m_LPCB_Location == kLastDeviceBlock && block == m_data_blocks + kLpcb) {
        // Read-back lands at the image's last device block while the window
        // holds it; elsewhere the page is skipped.
        dest = InWindow(ImageOffsetOf(m_dev_blocks - 1, page), window);
        return dest;
    }
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}

int BBMgr_GBBM2_UPCB::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                  ImagePageInfo& window)
{
    CheckPageRange(block, page);
    if (block < m_data_blocks || m_page_size == 512) return BBMgr_GBBM2::PageDataGet(block, page, mode, data, window);
    const unsigned long r = block - m_data_blocks;
    if (r >= Slots()) Fail(40, __LINE__, nullptr);
    RequireSpareGeometry();
    mode = DATA_MODE_SHARED;
    AllLanes(data, Blank());
    if (page >= 2) return 0;
    mode = DATA_MODE_PER_SOCKET;
    if (page == 1) {
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            ComposeMap(Compose(lane), Image(r == kLpcb ? kLockedMap : kUnlockedMap, lane));
            data[lane] = Compose(lane);
        }
        return 0;
    }
    DATA_MODE_E imageMode = DATA_MODE_SHARED;
    unsigned char* image[MAX_SOCKET_NUM] = {};
    if (r == kLpcb && m_LPCB_Location != kNextAfterUpcb2)
        PageDataGetExtra(m_dev_blocks - 1, 0, imageMode, image, window);
    else
        BadBlockMgr::PageDataGet(block, 0, imageMode, image, window);
    const bool beFirst = m_flashapi_p->SystemFlagGet(8) == 0;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* dst = Compose(lane);
        ComposeHeader(dst, image[0], Image(r == kLpcb ? kLock : kUlock, lane));
        if (r == kUpcb2) {
            // UPCB#2 names UPCB#1 in its copies of the header.
            for (unsigned s = 0; s < 2; ++s) {
                unsigned char* field = dst + s * pcb::kSectorBytes + pcb::kHeaderBlockAt;
                if (beFirst)
                    PutBe16(field, m_slot[kUpcb1][lane]);
                else
                    PutLe16(field, m_slot[kUpcb1][lane]);
            }
        }
        data[lane] = dst;
    }
    return 0;
}
