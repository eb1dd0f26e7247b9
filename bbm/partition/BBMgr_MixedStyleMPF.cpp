#include "BBMgr_MixedStyleMPF.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "BBSchemeRegistry.h"
#include "MixedStyleMapPage.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_MixedStyleMPF, 54, 0x9C, "Mixed style Multiple Partition")

namespace {
const char* const kSrc = "bbm\\BBMgr_MixedStyleMPF";

// The Attribute word: bits 0-6 style, bit 7 no padding, bits 16-31 MaxBB.
constexpr std::uint32_t kAttrStyleMask = 0x7F;
constexpr std::uint32_t kAttrNoPadding = 0x80;
constexpr unsigned kAttrMaxBBShift = 16;
}  // namespace

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF()
{
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    if (!m_flashapi_p) return;
    for (auto& buf : m_pPageBuf) SchemeHostFree(m_flashapi_p, buf);
    SchemeHostFree(m_flashapi_p, m_BadBlockInfo_p);
    SchemeHostFree(m_flashapi_p, m_pImagePage);
}

void BBMgr_MixedStyleMPF::ReadPartitions()
{
    FlashProgAPI* api = m_flashapi_p;
    auto get = [api](std::uint32_t n, const char* field, unsigned long* v) {
        const std::string name = "QMP Partition " + std::to_string(n + 1) + " " + field;
        return api->SettingValueGet(name.c_str(), v) != 0;
    };
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        unsigned long v = 0;
        m_dwPartitionStart[n] = get(n, "Start", &v) ? static_cast<std::uint32_t>(v) : kNone;
        m_dwPartitionEnd[n] = get(n, "End", &v) ? static_cast<std::uint32_t>(v) : kNone;
        m_dwPartitionLength[n] = get(n, "Length", &v) ? static_cast<std::uint32_t>(v) : 0;
        m_dwPartitionDataStart[n] = m_dwPartitionStart[n];
        unsigned long attr = 0;
        const bool hasAttr = get(n, "Attribute", &attr);
        unsigned long style = 0;
        m_bNoPadding[n] = false;
        if (get(n, "Style", &style) && style == kNone) {
            m_dwPartitionStyle[n] = kNone;
        } else if (hasAttr && (attr & 0xFF) != 0xFF) {
            m_dwPartitionStyle[n] = static_cast<std::uint32_t>(attr & kAttrStyleMask);
            m_bNoPadding[n] = (attr & kAttrNoPadding) != 0;
        } else {
            m_dwPartitionStyle[n] = 1;
        }
        const std::uint32_t start = m_dwPartitionStart[n];
        const std::uint32_t end = m_dwPartitionEnd[n];
        unsigned long maxbb = 0;
        if (get(n, "maxBB", &maxbb) && maxbb == kNone) {
            m_dwPartitionMaxBB[n] = kNone;
        } else if (hasAttr && ((attr >> kAttrMaxBBShift) & 0xFFFF) != 0xFFFF) {
            m_dwPartitionMaxBB[n] = static_cast<std::uint32_t>((attr >> kAttrMaxBBShift) & 0xFFFF);
        } else if (m_dwPartitionStyle[n] == 0) {
            m_dwPartitionMaxBB[n] = end - start;
        } else if (m_dwPartitionStyle[n] == 3) {
            m_dwPartitionMaxBB[n] = end == start ? 0 : end - start - 1;
        } else {
            m_dwPartitionMaxBB[n] = end - start - m_dwPartitionLength[n] + 1;
        }
    }
    // A no-padding partition's unused blocks are not in the image.
    for (std::uint32_t j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j) || !m_bNoPadding[j]) continue;
        const std::uint32_t unused = m_dwPartitionEnd[j] - m_dwPartitionStart[j] - m_dwPartitionLength[j] + 1;
        for (std::uint32_t k = 0; k < kPartitions; ++k)
            if (IsPartitionUsed(k) && m_dwPartitionStart[k] > m_dwPartitionStart[j]) m_dwPartitionDataStart[k] -= unused;
    }
}

void BBMgr_MixedStyleMPF::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_dwBBMapBlock = kNone;
    m_iDisturbBlankCheck = -1;
    for (auto& buf : m_pPageBuf)
        if (!buf) buf = static_cast<unsigned char*>(SchemeHostAlloc(api, m_page_sz_bytes, kSrc, __LINE__));
    if (!m_pImagePage) m_pImagePage = static_cast<unsigned char*>(SchemeHostAlloc(api, m_page_sz_bytes, kSrc, __LINE__));

    ReadPartitions();
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        if (!IsPartitionUsed(n)) continue;
        // End is the partition's last block: it must lie on the device.
        if (m_dwPartitionEnd[n] >= m_dev_blocks && m_dwPartitionEnd[n] != kNone)
            api->ExceptionThrow(553, __LINE__, kSrc, "Partition End Address exceeds device size.");
        char line[256];
        int at = std::snprintf(line, sizeof line,
                               "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ",
                               static_cast<int>(n), m_dwPartitionStart[n], m_dwPartitionEnd[n],
                               m_dwPartitionLength[n], static_cast<int>(m_dwPartitionDataStart[n]));
        if (m_bNoPadding[n]) at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "NO PADDING ");
        std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "style = 0x%X, maxBB = #%d [IN BLOCK]\n",
                      m_dwPartitionStyle[n], static_cast<int>(m_dwPartitionMaxBB[n]));
        api->EvtLogPost(line);
    }
    api->EvtLogPost(
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");

    const std::uint32_t blocks = NumBlocksProgGet();
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint32_t p = FindPartition(b);
        if (p == kPartitions) {
            api->BlockSelectSet(1, b, 0);
            api->BlockSelectCommit();
        } else if (m_dwPartitionStyle[p] == 2 || m_dwPartitionStyle[p] == 3) {
            m_dwBBMapBlock = b;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(b));
            api->BlockSelectSet(1, b, 1);
            api->BlockSelectCommit();
        }
    }

    if (!m_BadBlockInfo_p) m_BadBlockInfo_p = static_cast<unsigned char*>(api->MemAlloc(m_dev_blocks));
    if (!m_BadBlockInfo_p) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: m_BadBlockInfo_p");

    if (m_dev_word_bits == 16)
        api->EvtLogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                        "function under 16bit mode.\n");
    const std::uint32_t perPage = 4 * m_mainarea_sz_bytes;
    m_BBTablepagesPerBlock = perPage ? (m_dev_blocks + perPage - 1) / perPage : 0;
    const std::uint32_t mp = MapPartition();
    m_BBTablepages = mp == kPartitions ? 0 : m_BBTablepagesPerBlock * m_dwPartitionLength[mp];
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", static_cast<int>(m_BBTablepagesPerBlock),
              static_cast<int>(m_BBTablepages));
    // Reported only; nothing reads them later.
    const std::uint16_t markMask = 0xFF00;
    const std::uint32_t markLocation =
        static_cast<std::uint32_t>(m_page_sz_bytes / mixedmap::kSectorBytes * mixedmap::kSectorBytes) - 15;
    char line[96];
    std::snprintf(line, sizeof line, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
                  static_cast<int>((markLocation - m_mainarea_words) / m_dev_word_size),
                  static_cast<unsigned>(markMask));
    api->EvtLogPost(line);
}

bool BBMgr_MixedStyleMPF::IsPartitionUsed(unsigned long n) const
{
    return n < kPartitions && m_dwPartitionStart[n] != kNone && m_dwPartitionLength[n] != 0 &&
           m_dwPartitionLength[n] != kNone;
}

std::uint64_t BBMgr_MixedStyleMPF::DeviceBlock(std::uint32_t p, unsigned long a) const
{
    return static_cast<std::uint64_t>(a) + m_dwPartitionStart[p] - m_dwPartitionDataStart[p];
}

std::uint32_t BBMgr_MixedStyleMPF::FindPartition(unsigned long b) const
{
    for (std::uint32_t n = 0; n < kPartitions; ++n) {
        if (!IsPartitionUsed(n)) continue;
        // The device block the image block stands for, so the image blocks
        // of a partition shifted by a no-padding one are found.
        const std::uint64_t e = DeviceBlock(n, b);
        if (b < m_dwPartitionDataStart[n] || e < m_dwPartitionStart[n] || e > m_dwPartitionEnd[n]) continue;
        if (m_dwPartitionStyle[n] == 2) {
            if (e + m_dwPartitionLength[n] > m_dwPartitionEnd[n]) return n;
        } else if (b < static_cast<std::uint64_t>(m_dwPartitionDataStart[n]) + m_dwPartitionLength[n]) {
            return n;
        }
    }
    return kPartitions;
}

std::uint32_t BBMgr_MixedStyleMPF::MapPartition() const
{
    for (std::uint32_t n = 0; n < kPartitions; ++n)
        if (IsPartitionUsed(n) && (m_dwPartitionStyle[n] == 2 || m_dwPartitionStyle[n] == 3)) return n;
    return kPartitions;
}

unsigned long BBMgr_MixedStyleMPF::Swapped(unsigned long block)
{
    if (m_dwBBMapBlock == kNone) return block;
    const std::uint32_t op = m_flashapi_p->CurrentOpGet()[0];
    // Block 0 and the map block trade places only while programming.
    if (op != HOST_OP_PROGRAM && op != HOST_OP_PROGRAM_JOB) return block;
    if (block == 0) return m_dwBBMapBlock;
    if (block == m_dwBBMapBlock) return 0;
    return block;
}

bool BBMgr_MixedStyleMPF::ListedOn(int lane, std::uint64_t block) const
{
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t i = 0; i < listed; ++i)
        if (m_bad_blk_list[lane][i].bad_blk == block) return true;
    return false;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    const unsigned long a = Swapped(logical);
    const std::uint32_t p = FindPartition(a);
    // A block no partition holds has no device block (the read walk asks
    // for every block).
    if (p == kPartitions) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = kNone;
        return;
    }
    const std::uint64_t e = DeviceBlock(p, a);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = static_cast<unsigned long>(e);
    switch (m_dwPartitionStyle[p]) {
    case 1:
        BlockNumTranslate_Skip(static_cast<unsigned long>(e), physical, m_dwPartitionStart[p]);
        break;
    case 2:
        Skip_Rev(static_cast<unsigned long>(e), physical, m_dwPartitionEnd[p]);
        break;
    case 0:
    case 3:
        break;
    default:
        Raise(40, __LINE__, nullptr);
    }
}

void BBMgr_MixedStyleMPF::Skip_Rev(unsigned long logical, unsigned long* out, unsigned long end)
{
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::int64_t hi = static_cast<std::int64_t>(end);
        std::int64_t c = static_cast<std::int64_t>(logical);
        const std::uint32_t listed = ListedInList(lane);
        for (;;) {
            std::int64_t j = 0;
            for (std::uint32_t i = 0; i < listed; ++i) {
                const std::int64_t b = m_bad_blk_list[lane][i].bad_blk;
                if (c <= b && b <= hi) ++j;
            }
            if (j == 0) break;
            hi = c - 1;
            c -= j;
        }
        // Counted below block 0 or past the device: no such block.
        if ((c < 0 || c >= static_cast<std::int64_t>(m_dev_blocks)) && (active & (1u << lane)))
            Raise(40, __LINE__, nullptr);
        out[lane] = c < 0 ? kNone : static_cast<unsigned long>(c);
    }
}

std::uint32_t BBMgr_MixedStyleMPF::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

std::uint32_t BBMgr_MixedStyleMPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_MixedStyleMPF::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                     ImagePageInfo& window)
{
    const unsigned long a = Swapped(block);
    if (a != block) {
        mode = DATA_MODE_SHARED;
        const std::uint64_t offset = (static_cast<std::uint64_t>(a) * m_pages_per_blk + page) * m_page_sz_bytes;
        m_flashapi_p->ImageDataGet(offset, &m_pImagePage, m_page_sz_bytes);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_pImagePage;
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
    }
    const std::uint32_t p = FindPartition(a);
    if (p == kPartitions) return 0;
    const std::uint64_t e = DeviceBlock(p, a);
    const std::uint32_t style = m_dwPartitionStyle[p];
    if (style == 0 || style == 3)
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            if (ListedOn(lane, e)) {
                mode = DATA_MODE_PER_SOCKET;
                data[lane] = nullptr;
            }
    const bool mapPage = static_cast<std::uint64_t>(m_dev_blocks) >= 4ull * m_mainarea_sz_bytes * page;
    if ((style == 2 || style == 3) && mapPage) {
        mode = DATA_MODE_PER_SOCKET;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            if (!data[lane]) continue;
            unsigned char* buf = m_pPageBuf[lane];
            std::memcpy(buf, data[lane], m_page_sz_bytes);
            BBMgr_SwapEndian(buf, m_page_sz_bytes, buf, 0);
            mixedmap::Write(buf, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_blocks, static_cast<std::uint32_t>(page),
                            [&](std::uint32_t b) { return ListedOn(lane, b); }, e == m_dev_blocks - 1);
            BBMgr_SwapEndian(buf, m_page_sz_bytes, buf, 0);
            data[lane] = buf;
        }
    }
    return 0;
}

unsigned char* BBMgr_MixedStyleMPF::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                                    ImagePageInfo& window)
{
    // A block in no partition has no place in the image to read into.
    if (FindPartition(block) == kPartitions) {
        dest = nullptr;
        return nullptr;
    }
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t count[kPartitions] = {};
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed; ++i) {
            const std::uint32_t b = m_bad_blk_list[lane][i].bad_blk;
            for (std::uint32_t n = 0; n < kPartitions; ++n)
                if (IsPartitionUsed(n) && m_dwPartitionStart[n] <= b && b <= m_dwPartitionEnd[n]) {
                    ++count[n];
                    break;
                }
        }
        for (std::uint32_t n = 0; n < kPartitions; ++n) {
            if (!IsPartitionUsed(n) || count[n] <= m_dwPartitionMaxBB[n]) continue;
            char text[128];
            std::snprintf(text, sizeof text,
                          "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                          static_cast<int>(count[n]), static_cast<int>(n), lane,
                          static_cast<int>(m_dwPartitionMaxBB[n]));
            m_flashapi_p->EvtLogPost(text);
            if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_BBMARK_STYLE, static_cast<unsigned char>(1u << lane),
                                            0, 1) == 0)
                return true;
        }
    }
    return false;
}

bool BBMgr_MixedStyleMPF::BBMDisturbBlankCheck()
{
    if (m_iDisturbBlankCheck < 0) {
        m_iDisturbBlankCheck = 0;
        for (std::uint32_t n = 0; n < kPartitions; ++n)
            if (IsPartitionUsed(n) && (m_dwPartitionStyle[n] == 0 || m_dwPartitionStyle[n] == 3))
                m_iDisturbBlankCheck = 1;
    }
    return m_iDisturbBlankCheck == 1;
}

BadBlockMgr::BBMARK_STYLE_E BBMgr_MixedStyleMPF::BB_QueryStyle()
{
    return MapPartition() == kPartitions ? BBMARK_DEFAULT : BBMARK_TABLE;
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark()
{
    for (int& r : m_iTablePageRead) r = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableGetNumPages() { return static_cast<int>(m_BBTablepages); }

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_BBTablepages || m_BBTablepagesPerBlock == 0) return 0;
    const std::uint32_t q = static_cast<std::uint32_t>(index);
    const std::uint32_t mp = MapPartition();
    const std::uint32_t a = q / m_BBTablepagesPerBlock;
    page = static_cast<int>(q % m_BBTablepagesPerBlock);
    if (m_dwPartitionStyle[mp] == 3)
        block = static_cast<int>(m_dwPartitionStart[mp] + a);
    else
        block = static_cast<int>(m_dwPartitionEnd[mp] + a - m_BBTablepages / m_BBTablepagesPerBlock + 1);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, unsigned short** data)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_BBTablepages) return 0;
    const std::uint32_t p = static_cast<std::uint32_t>(index) % m_BBTablepagesPerBlock;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane)) || !data[lane]) continue;
        unsigned char* buf = m_pPageBuf[lane];
        TablePageBytes(buf, data[lane]);
        const mixedmap::ReadEnd end = mixedmap::Read(
            buf, m_page_sz_bytes, m_mainarea_sz_bytes, m_dev_blocks, p,
            [&](std::uint32_t b) { m_BadBlockInfo_p[b] |= static_cast<unsigned char>(1u << lane); },
            [&] { m_iTablePageRead[lane] = std::max(m_iTablePageRead[lane], static_cast<int>(p)); });
        if (end == mixedmap::ReadEnd::Signature)
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        else if (end == mixedmap::ReadEnd::Check)
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
    }
    return 1;
}

bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!table || !m_BadBlockInfo_p) return false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if ((active & (1u << lane)) && m_iTablePageRead[lane] < static_cast<int>(m_BBTablepagesPerBlock) - 1)
            return false;
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return true;
}
