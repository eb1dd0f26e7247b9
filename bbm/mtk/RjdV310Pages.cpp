// What the V310 layout programs into each page, and how it reads the bad
// blocks back.
//
// Every page goes out in the controller's interleaved sector layout:
//
//   sector k (528 bytes) = main bytes 512k ... 512k+511, spare 16k ... 16k+15
//   after the last whole sector: 0xFF
//
// Table pages name the socket's own blocks and get the 4-bit BCH code on
// every sector:
//   BRLYT  page 1 of the first boot area's block: 12 boot area 1's first
//          page, 16 the page after the boot areas, 20j+8 / 20j+12 boot
//          area j's first and end page
//   CBR    page 0 of the first code image's block: 64 code start index
//   list   page 2: 20 start index - 1, 24 start index, 28 image 0's end,
//          16i+36 / 16i+40 code image i's first and end page
//   space  page 3: three words per code image 1 ... 20, the U-image and
//          B-image words 32 ... 35, the sum of words 0 ... 66 at word 67
//   block lists of images with flag 0x01 or 0x40, and the FS mapping-table
//   pages whose table the socket changed.
// Logical block 0 (the dummy) carries the re-mark page: the re-mark text
// from byte 0, the re-mark BI at bytes 512-513 (the first spare byte of
// sector 0, where the controller keeps the bad-block indicator).
#include <cstdio>
#include <cstring>

#include "BBMgr_MTK_RJD_V310.h"
#include "MtkBch.h"

namespace {
constexpr std::uint32_t kSectorMain = 512, kSectorSpare = 16;
constexpr std::uint32_t kBiOffset = 512;
constexpr std::uint32_t kErasedBi = 0xFFFF;

// BRLYT.
constexpr std::uint32_t kBrlytArea1Start = 12, kBrlytBootEnd = 16, kBrlytStride = 20, kBrlytFirst = 8,
                        kBrlytEnd = 12;
// CBR and list page.
constexpr std::uint32_t kCbrStartIdx = 64;
constexpr std::uint32_t kListStartIdxLess1 = 20, kListStartIdx = 24, kListImage0End = 28, kListStride = 16,
                        kListFirst = 36, kListEnd = 40;
// Space page words.
constexpr std::uint32_t kSpaceEntries = 20, kSpaceUImage = 32, kSpaceBImage = 34, kSpaceSumWords = 67;
constexpr std::uint32_t kBrlytPage = 1, kCbrPage = 0, kListPage = 2, kSpacePage = 3;

std::uint32_t SpaceWord(std::uint32_t m) { return m <= 10 ? 2 + 3 * (m - 1) : 6 + 3 * (m - 1); }
}  // namespace

const BBMgr_MTK_RJD_V310::Entry* BBMgr_MTK_RJD_V310::FirstWithBlocks(const Entry* table, std::uint32_t count) const
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (table[i].blocks != 0) return &table[i];
    return nullptr;
}

int BBMgr_MTK_RJD_V310::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                    unsigned char** data, ImagePageInfo& window)
{
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const unsigned char* image = data[0];
    mode = DATA_MODE_SHARED;
    if (block == 0) {
        RemarkPage(page, m_lane[0].page);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_lane[0].page;
        return rc;
    }
    // A page is generated when any builder wrote it; a socket whose page
    // was not gets the image page, never another socket's. A builder that
    // writes nothing leaves the copy as it was: it is made again only after
    // a socket's page was built in it.
    bool generated[MAX_SOCKET_NUM] = {};
    bool any = false;
    bool copyDirty = true;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (copyDirty) std::memcpy(m_shared, image, m_page_sz_bytes);
        copyDirty = BuildTables(lane, block, page, m_shared);
        if (!copyDirty) continue;
        generated[lane] = any = true;
        ConvertFormat(m_shared, m_lane[lane].page);
        SectorCodes(m_lane[lane].page);
    }
    if (any) {
        mode = DATA_MODE_PER_SOCKET;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            if (!generated[lane]) ConvertFormat(image, m_lane[lane].page);
            data[lane] = m_lane[lane].page;
        }
        return rc;
    }
    ConvertFormat(image, m_lane[0].page);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_lane[0].page;
    return rc;
}

bool BBMgr_MTK_RJD_V310::BuildTables(int lane, unsigned long block, unsigned long page, unsigned char* buf)
{
    bool wrote = BrlytPage(lane, block, page, buf) || CodeTablePage(lane, block, page, buf);
    if (BlockListPage(lane, block, page, buf)) wrote = true;
    if (MapTablePage(lane, block, page, buf)) wrote = true;
    return wrote;
}

bool BBMgr_MTK_RJD_V310::BrlytPage(int lane, unsigned long block, unsigned long page, unsigned char* buf)
{
    const Entry* e = FirstWithBlocks(m_bootTable, m_bootCnt);
    if (!e || block != e->start || page != kBrlytPage) return false;
    const Lane& l = m_lane[lane];
    PutV32(buf + kBrlytArea1Start, l.m_BootArea1Start);
    PutV32(buf + kBrlytBootEnd, l.m_BootEnd);
    for (std::uint32_t j = 1; j < m_bootCnt; ++j) {
        PutV32(buf + kBrlytStride * j + kBrlytFirst, l.boot[j].first);
        PutV32(buf + kBrlytStride * j + kBrlytEnd, l.boot[j].end);
    }
    return true;
}

bool BBMgr_MTK_RJD_V310::CodeTablePage(int lane, unsigned long block, unsigned long page, unsigned char* buf)
{
    const Entry* e = FirstWithBlocks(m_imageTable, m_codeImageCnt);
    if (!e || block != e->start) return false;
    const Lane& l = m_lane[lane];
    switch (page) {
    case kCbrPage:
        PutV32(buf + kCbrStartIdx, l.m_CodeStartIdx);
        return true;
    case kListPage: {
        PutV32(buf + kListStartIdxLess1, l.m_CodeStartIdx - 1);
        PutV32(buf + kListStartIdx, l.m_CodeStartIdx);
        PutV32(buf + kListImage0End, l.m_CodeImage0End);
        const std::uint32_t n = m_codeImageCnt - (LastIsBImage() ? 1 : 0);
        for (std::uint32_t i = 1; i < n; ++i) {
            if (m_imageTable[i].flags & kFlagUImage) continue;
            PutV32(buf + kListStride * i + kListFirst, l.code[i].first);
            PutV32(buf + kListStride * i + kListEnd, l.code[i].end);
        }
        return true;
    }
    case kSpacePage:
        SpacePage(lane, buf);
        return true;
    default:
        return false;
    }
}

void BBMgr_MTK_RJD_V310::SpacePage(int lane, unsigned char* buf)
{
    const Lane& l = m_lane[lane];
    const std::uint32_t B = Pages();
    auto word = [&](std::uint32_t w, std::uint32_t v) { PutV32(buf + 4 * w, v); };
    for (std::uint32_t m = 1; m <= kSpaceEntries && m < m_codeImageCnt; ++m) {
        const Entry& e = m_imageTable[m];
        if (e.flags & (kFlagUImage | kFlagBImage)) continue;
        const std::uint32_t w = SpaceWord(m);
        const Record& r = l.code[m];
        word(w, r.first / B);
        word(w + 1, r.last / B);
        word(w + 2, e.reserve != 0 ? e.reserve + r.first / B - 1 : r.last / B);
    }
    // First and last used block of the U-image and of a B-image last.
    auto pair = [&](std::uint32_t w, std::int64_t i) {
        word(w, i < 0 ? kUnused : l.code[i].first / B);
        word(w + 1, i < 0 ? kUnused : l.code[i].last / B);
    };
    pair(kSpaceUImage, m_U_image_index);
    pair(kSpaceBImage, LastIsBImage() ? static_cast<std::int64_t>(m_codeImageCnt) - 1 : -1);
    std::uint32_t sum = 0;
    for (std::uint32_t w = 0; w < kSpaceSumWords; ++w) sum += GetV32(buf + 4 * w);
    word(kSpaceSumWords, sum);
}

bool BBMgr_MTK_RJD_V310::BlockListPage(int lane, unsigned long block, unsigned long page, unsigned char* buf)
{
    const std::uint32_t E = m_mainarea_sz_bytes / 4;
    bool wrote = false;
    for (std::uint32_t i = 1; i < m_codeImageCnt; ++i) {
        const Entry& e = m_imageTable[i];
        if (block != e.start || !(e.flags & (kFlagList | kFlagRotate))) continue;
        if ((e.flags & kFlagListPage1) && page == 0) continue;
        const std::uint64_t lo = std::uint64_t{(e.flags & kFlagListPage1) ? page - 1 : page} * E;
        if (lo >= e.blocks) continue;
        const std::uint64_t n = e.blocks - lo < E ? e.blocks - lo : E;
        for (std::uint64_t k = 0; k < n; ++k) PutV32(buf + 4 * k, m_lane[lane].m_dwCtrlIndex[e.start + lo + k + 1]);
        wrote = true;
    }
    return wrote;
}

bool BBMgr_MTK_RJD_V310::MapTablePage(int lane, unsigned long block, unsigned long page, unsigned char* buf)
{
    const Lane& l = m_lane[lane];
    if (!l.m_MapTableBytes || block >= m_dev_blocks || l.m_MapTableBytes[block] == 0) return false;
    for (std::uint32_t r = 0; r < m_regionCount; ++r) {
        const Region& g = m_regions[r];
        if (block < g.MapStart() || block >= std::uint64_t{g.MapStart()} + g.mapBlocks) continue;
        if (page >= (std::uint64_t{l.m_MapTableBytes[block]} + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes) return false;
        if (!l.mapTable) RaiseUnit(553, __LINE__, "Algo logic error!.\n");
        const std::uint64_t at = g.tableAt + (std::uint64_t{block - g.MapStart()} * Pages() + page) * m_mainarea_sz_bytes;
        std::memcpy(buf, l.mapTable + at, m_mainarea_sz_bytes);
        return true;
    }
    RaiseUnit(553, __LINE__, "Algo logic error!.\n");
}

void BBMgr_MTK_RJD_V310::ConvertFormat(const unsigned char* src, unsigned char* dst) const
{
    std::memset(dst, 0xFF, m_page_sz_bytes);
    std::uint32_t sectors = m_page_sz_bytes / mtkbch::kSectorBytes;
    if (sectors > m_mainarea_sz_bytes / kSectorMain) sectors = m_mainarea_sz_bytes / kSectorMain;
    if (sectors > m_spare_sz_bytes / kSectorSpare) sectors = m_spare_sz_bytes / kSectorSpare;
    for (std::uint32_t k = 0; k < sectors; ++k) {
        std::memcpy(dst + mtkbch::kSectorBytes * k, src + kSectorMain * k, kSectorMain);
        std::memcpy(dst + mtkbch::kSectorBytes * k + kSectorMain, src + m_mainarea_sz_bytes + kSectorSpare * k,
                    kSectorSpare);
    }
}

// The code is computed on the bytes in the order the controller sees
// them: a 16-bit bus's units are exchanged for it and back.
void BBMgr_MTK_RJD_V310::SectorCodes(unsigned char* page) const
{
    SwapUnits(page, m_page_sz_bytes);
    for (std::uint32_t k = 0; (k + 1) * mtkbch::kSectorBytes <= m_page_sz_bytes; ++k)
        make_ecc_512_4bit_v31(page + mtkbch::kSectorBytes * k);
    SwapUnits(page, m_page_sz_bytes);
}

void BBMgr_MTK_RJD_V310::RemarkPage(unsigned long page, unsigned char* dst) const
{
    std::memset(dst, 0xFF, m_page_sz_bytes);
    if (page != 0) return;
    std::memcpy(dst, m_remarkText, m_remarkLen);
    dst[kBiOffset] = static_cast<unsigned char>(m_remarkBi);
    dst[kBiOffset + 1] = static_cast<unsigned char>(m_remarkBi >> 8);
    SwapUnits(dst, m_page_sz_bytes);
}

BadBlockMgr::BBMARK_STYLE_E BBMgr_MTK_RJD_V310::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MTK_RJD_V310::BB_MarkGetNumPages(int) { return 2; }

// Index 0 compares the BI with an erased one, index 1 with the re-mark BI.
int BBMgr_MTK_RJD_V310::BB_MarkQueryPage(int index, int, int& page, unsigned short* expected, unsigned short* mask)
{
    page = 0;
    const std::uint32_t bi = (index % 2) ? m_remarkBi : kErasedBi;
    if (m_dev_word_size == 1) {
        expected[kBiOffset] = static_cast<unsigned short>(bi & 0xFFu);
        expected[kBiOffset + 1] = static_cast<unsigned short>(bi >> 8);
        mask[kBiOffset] = mask[kBiOffset + 1] = 0xFF00;
    } else if (m_dev_word_size == 2) {
        expected[kBiOffset / 2] = static_cast<unsigned short>(bi);
        mask[kBiOffset / 2] = 0;
    } else {
        RaiseUnit(553, __LINE__, "Unsupported data width");
    }
    return 0;
}

std::uint16_t BBMgr_MTK_RJD_V310::BB_MarkAnalyzePageResult(int index, int block, unsigned short* result)
{
    if (block < 0 || static_cast<std::uint32_t>(block) >= m_dev_blocks) RaiseUnit(553, __LINE__, "Parament Error");
    std::uint16_t r = 0;
    if (m_dev_word_size == 1)
        r = static_cast<std::uint16_t>(result[kBiOffset] & result[kBiOffset + 1]);
    else if (m_dev_word_size == 2)
        r = result[kBiOffset / 2];
    else
        RaiseUnit(553, __LINE__, "Unsupported data width");
    r &= 0xFFu;
    if (m_BIMismatch[index % 2]) m_BIMismatch[index % 2][block] = static_cast<unsigned char>(r);
    return r;
}

// Per socket in the job, from the top: the first block whose BI reads the
// re-mark value is the dummy block; an erased BI before it means the
// device carries no re-mark page.
bool BBMgr_MTK_RJD_V310::BB_GetBadBlockInfo(unsigned char* table)
{
    if (!m_BIMismatch[0] || !m_BIMismatch[1]) return false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const int socket = static_cast<int>(SocketNumChange(lane + 1));
        if (m_flashapi_p->SocketStateGet(socket) != 1) continue;
        const unsigned char bit = static_cast<unsigned char>(1u << lane);
        bool found = false;
        for (std::uint32_t b = m_dev_blocks - 1; b > 0 && !found; --b) {
            if (!(m_BIMismatch[0][b] & bit)) return false;
            if (!(m_BIMismatch[1][b] & bit)) {
                m_BIMismatch[0][b] = static_cast<unsigned char>(m_BIMismatch[0][b] & ~bit);
                found = true;
            }
        }
        if (!found) {
            char text[112];
            std::snprintf(text, sizeof text,
                          "BBMgr_MTK_RJD_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n", socket);
            m_flashapi_p->EvtLogPost(text);
            return false;
        }
    }
    std::memcpy(table, m_BIMismatch[0], m_dev_blocks);
    return true;
}
