#include "BBMgr_Skip_HCC_EFFS.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "BBSchemeRegistry.h"
#include "BitAddressCodes.h"
#include "Crc.h"
#include "LM_Phapi.h"
#include "SchemeHostMem.h"
#include "ose.h"
#include "PageBytes.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_HCC_EFFS";

BB_SCHEME_REGISTER(BBMgr_Skip_HCC_EFFS, 58, 0xA6, "Skip HCC EFFS")

namespace {
constexpr std::uint8_t kHeadMagic[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr std::uint8_t kTailMagic[4] = {0x53, 0x74, 0x98, 0x78};
constexpr std::uint32_t kCrcAt = 4;
constexpr std::uint32_t kCountAt = 8;
constexpr std::uint32_t kListAt = 10;
constexpr std::uint32_t kCodeAt = 2052;
constexpr std::uint32_t kTailAt = 2056;
constexpr std::uint32_t kMaxListed = (BBMgr_Skip_HCC_EFFS::kCodedBytes - kListAt) / 2;
constexpr unsigned long kListBlock = 0;

static_assert(kTailAt + 4 == BBMgr_Skip_HCC_EFFS::kLayoutBytes, "layout ends with the second magic");

const codes::Crc& ListCrc()
{
    static const codes::Crc crc = *codes::Crc::Create(codes::kCrc32Poly00011021Reflected);
    return crc;
}
}  // namespace

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS()
{
    for (auto& buf : m_page_buf) SchemeHostFree(m_flashapi_p, buf);
    dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
}

void BBMgr_Skip_HCC_EFFS::Initialize()
{
    BBMgr_Skip::Initialize();
    // The list page's offsets are fixed; a shorter page would be written
    // past its end.
    if (m_page_sz_bytes < kLayoutBytes) {
        char text[96];
        std::snprintf(text, sizeof text, "Page size not supported: %lu bytes, at least %lu needed",
                      static_cast<unsigned long>(m_page_sz_bytes), static_cast<unsigned long>(kLayoutBytes));
        m_flashapi_p->ExceptionThrow(552, __LINE__, kSrc, text);
    }
    for (auto& buf : m_page_buf)
        if (!buf) buf = static_cast<std::uint8_t*>(SchemeHostAlloc(m_flashapi_p, m_page_sz_bytes, kSrc, __LINE__));
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(unsigned char* out, unsigned char* data, unsigned long n)
{
    const auto code = codes::BitAddressCode32(std::span<const std::uint8_t>(data, n)).value_or(0);
    PutLe32(out, code);
}

bool BBMgr_Skip_HCC_EFFS::BuildListPage(int lane)
{
    std::uint8_t* page = m_page_buf[lane];
    std::memset(page, 0xFF, m_page_sz_bytes);
    std::memcpy(page, kHeadMagic, 4);
    std::memcpy(page + kTailAt, kTailMagic, 4);
    const std::uint32_t listed = ListedInList(lane);
    const std::uint32_t n = listed < kMaxListed ? listed : kMaxListed;
    PutLe16(page + kCountAt, listed);
    for (std::uint32_t i = 0; i < n; ++i) PutLe16(page + kListAt + 2 * i, m_bad_blk_list[lane][i].bad_blk);
    const std::uint32_t crc = ListCrc().Compute(std::span<const std::uint8_t>(page + kCountAt, kCodedBytes - kCountAt));
    PutLe32(page + kCrcAt, crc);
    // After the CRC: the code covers it too.
    CalculateECC_SpareArea(page + kCodeAt, page, kCodedBytes);
    return n == listed;
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify()
{
    bool result = BBMgr_Skip::BadBlocksReadNotify();
    if (!m_page_buf[0]) return result;
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        if (BuildListPage(i) || !(active & (1u << i))) continue;
        // More bad blocks than the list area holds: the page would misstate
        // the device.
        char text[80];
        std::snprintf(text, sizeof text, "Too many bad blocks for the bad block list on Skt%d",
                      static_cast<int>(SocketNumChange(static_cast<unsigned long>(i) + 1)));
        if (ReportLane(i, text)) result = true;
    }
    return result;
}

int BBMgr_Skip_HCC_EFFS::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                     unsigned char** data, ImagePageInfo& window)
{
    if (block != kListBlock || page + 1 != m_pages_per_blk || !m_page_buf[0])
        return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_PER_SOCKET;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = m_page_buf[i];
    return 0;
}
