#include "BBMgr_Skip_Partition_Table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BBSchemeRegistry.h"
#include "BchCodes.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_Skip_Partition_Table, 67, 0xB7, "Skip in Partitions with Table")

namespace {
const char* const kSrc = "bbm\\BBMgr_Skip_Partition_Table";

// Table-page offsets (bytes from the page start).
constexpr std::size_t kEvenFixedAt = 12;     // 24 entries: M[64 + 2i]
constexpr std::uint32_t kEvenFixedFirst = 64;
constexpr std::size_t kEvenFixedCount = 24;
constexpr std::size_t kEvenDataAt = 1208;    // 8 entries: M[S + 2i]
constexpr std::size_t kOddDataAt = 16;       // 8 entries: M[S + 2i]
constexpr std::size_t kDataCount = 8;
constexpr std::size_t kOwnPairAt = 1804;     // M[blk & ~1]
constexpr std::size_t kFreeCountAt = 2256;   // free pairs, then M[N - F + 2i]
constexpr std::size_t kFreeListAt = 2260;
constexpr std::size_t kGoodAt = 3284;
constexpr std::size_t kBadAt = 3288;
constexpr std::size_t kValueBytes = 4;
// The main area must hold every offset.
constexpr std::uint32_t kMainBytesNeeded = kBadAt + kValueBytes;

// BCH sectors: 512 data bytes, the spare slice of 16 bytes at main + 16 k
// whose bytes 0-2 are coded with the data and 3-15 take the code.
constexpr std::size_t kSectorData = 512;
constexpr std::size_t kSpareSlice = 16;
constexpr std::size_t kSpareCoded = 3;
constexpr std::size_t kCodeBytes = 13;
constexpr unsigned kEvenSectors[] = {0, 2, 3, 6};
}  // namespace

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table()
{
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
    if (!m_flashapi_p) return;
    for (auto& map : m_map) SchemeHostFree(m_flashapi_p, map);
    for (auto& buf : m_pPageBuf) SchemeHostFree(m_flashapi_p, buf);
}

void BBMgr_Skip_Partition_Table::UpdateInfo(unsigned char* at, unsigned long value)
{
    PutLe16(at, static_cast<std::uint32_t>(value & 0xFFFF));
    at[2] = 0x00;
    at[3] = 0x00;
}

void BBMgr_Skip_Partition_Table::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    if (m_mainarea_sz_bytes < kMainBytesNeeded) api->ExceptionThrow(552, __LINE__, kSrc, "Under development.");
    for (auto& buf : m_pPageBuf)
        if (!buf) buf = static_cast<unsigned char*>(SchemeHostAlloc(api, m_page_sz_bytes, kSrc, __LINE__));
    for (auto& map : m_map)
        if (!map)
            map = SchemeHostAllocFilled<std::uint32_t>(api, static_cast<std::size_t>(m_dev_blocks) * 4, 0xFF, kSrc,
                                                       __LINE__);
    unsigned long v = 0;
    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    m_dwDevPartitionSt[1] = api->SettingValueGet("SPWT:Table Partition Start Block", &v) ? static_cast<std::uint32_t>(v) : 64;
    m_dwDevPartitionLen[1] =
        api->SettingValueGet("SPWT:Table Partition Block Number", &v) ? static_cast<std::uint32_t>(v) : 3776;
    m_dwDataStartBlock = api->SettingValueGet("SPWT:Data Partition Start Block", &v) ? static_cast<std::uint32_t>(v) : 112;
    m_dwFreeBlockNum = api->SettingValueGet("SPWT:Free Block Numer", &v) ? static_cast<std::uint32_t>(v) : 208;
    for (int i = 0; i < 2; ++i) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = "
                      "0x%X\n",
                      i, m_dwDevPartitionSt[i], m_dwDevPartitionLen[i], m_dwFreeBlockNum, m_dwDataStartBlock);
        api->EvtLogPost(line);
    }
    const std::uint32_t t = m_dwDevPartitionSt[1];
    for (std::uint32_t b = m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]; b < t; ++b) api->BlockSelectSet(1, b, 0);
    api->BlockSelectCommit();
    BadBlockMgr::Initialize();
}

std::uint32_t BBMgr_Skip_Partition_Table::Entry(int lane, std::uint64_t x) const
{
    return m_map[lane] && x < m_dev_blocks ? m_map[lane][x] : kNoBlock;
}

bool BBMgr_Skip_Partition_Table::MapBlocks()
{
    const std::uint32_t n = m_dev_blocks;
    const std::uint32_t t = m_dwDevPartitionSt[1];
    const std::uint32_t freeStart = n > m_dwFreeBlockNum ? n - m_dwFreeBlockNum : 0;
    const std::uint32_t offered = NumBlocksProgGet();
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t* map = m_map[lane];
        if (!map) continue;
        for (std::uint32_t k = 0; k < n; ++k) map[k] = kNoBlock;
        m_dwFreePairs[lane] = 0;
        std::vector<std::uint32_t> bad;
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed; ++i) bad.push_back(m_bad_blk_list[lane][i].bad_blk);
        std::sort(bad.begin(), bad.end());
        std::size_t at = 0;
        std::uint64_t j = 0;
        // The next good pair from j onto logical k, k + 1 (entries past the
        // map are not written, blocks past the device not given); the block
        // placed.
        auto place = [&](std::uint64_t k) {
            while (at < bad.size()) {
                if (bad[at] < j) {
                    ++at;
                } else if (bad[at] == j || bad[at] == j + 1) {
                    j += 2;
                    ++at;
                } else {
                    break;
                }
            }
            for (std::uint64_t d = 0; d < 2; ++d)
                if (k + d < n && j + d < n) map[k + d] = static_cast<std::uint32_t>(j + d);
            const std::uint64_t placed = j;
            j += 2;
            return placed;
        };
        std::uint64_t k = 0;
        for (; k < t && k < n; k += 2) place(k);
        for (k = t; k < freeStart; k += 2) place(k);
        char text[96];
        bool failed = false;
        // An end entry past the map counts as failing.
        const std::uint64_t last = static_cast<std::uint64_t>(t) + m_dwDevPartitionLen[1] - 1;
        if (m_dwDevPartitionLen[1] != 0 && Entry(lane, last) >= n) {
            dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(last), static_cast<int>(n),
                      static_cast<int>(Entry(lane, last)));
            dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", static_cast<int>(last + 1));
            std::snprintf(text, sizeof text, "Not enough blocks in partition %d on DUT%d \n", 1,
                          static_cast<int>(SocketNumChange(lane + 1)));
            failed = true;
        } else if (m_dwDevPartitionLen[1] != 0) {
            for (k = freeStart; k < n; k += 2)
                if (place(k) >= n) break;
                else ++m_dwFreePairs[lane];
        }
        // A block the job programs must have a block.
        for (std::uint32_t b = 0; b < offered && !failed; ++b)
            if (map[b] == kNoBlock && m_flashapi_p->BlockSelectGet(1, b)) {
                std::snprintf(text, sizeof text, "Not enough blocks in partition %d on DUT%d \n", b < t ? 0 : 1,
                              static_cast<int>(SocketNumChange(lane + 1)));
                failed = true;
            }
        if (failed && ReportLane(lane, text)) noneLeft = true;
    }
    return noneLeft;
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    const std::uint32_t t = m_dwDevPartitionSt[1];
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::vector<std::uint32_t> pairs;
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed; ++i) {
            const std::uint32_t b = m_bad_blk_list[lane][i].bad_blk;
            if (b >= t) pairs.push_back(b / 2);
        }
        std::sort(pairs.begin(), pairs.end());
        pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
        m_dwBadBlocks[lane] = static_cast<std::uint32_t>(2 * pairs.size());
        m_dwGoodBlocks[lane] = m_dev_blocks - t - m_dwBadBlocks[lane];
    }
    return noneLeft;
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = Entry(s, logical);
}

std::uint32_t BBMgr_Skip_Partition_Table::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks > m_dwFreeBlockNum ? m_dev_blocks - m_dwFreeBlockNum : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

long BBMgr_Skip_Partition_Table::FreeListPage(unsigned long block) const
{
    const std::uint32_t t = m_dwDevPartitionSt[1];
    if (block < static_cast<std::uint64_t>(t) + 6 || block >= static_cast<std::uint64_t>(t) + kTableBlocks) return -1;
    const long g = 235 - 3 * static_cast<long>(m_pages_per_blk / 2);
    return g >= 0 ? 2 * g : -1;
}

void BBMgr_Skip_Partition_Table::PatchPage(int lane, unsigned long block, unsigned long page, unsigned char* bytes) const
{
    const std::uint32_t t = m_dwDevPartitionSt[1];
    const std::uint64_t g = page / 2;
    const std::uint64_t s =
        m_dwDataStartBlock + 16 * ((((block - t) / 2) * static_cast<std::uint64_t>(m_pages_per_blk)) / 2 + g);
    const bool even = page % 2 == 0;
    // The free list's sectors (none unless this page carries the list).
    std::size_t freeFirst = 1;
    std::size_t freeLast = 0;
    if (even) {
        for (std::size_t i = 0; i < kEvenFixedCount; ++i)
            UpdateInfo(bytes + kEvenFixedAt + kValueBytes * i, Entry(lane, kEvenFixedFirst + 2 * i));
        for (std::size_t i = 0; i < kDataCount; ++i) UpdateInfo(bytes + kEvenDataAt + kValueBytes * i, Entry(lane, s + 2 * i));
        UpdateInfo(bytes + kOwnPairAt, Entry(lane, block & ~1ul));
        UpdateInfo(bytes + kGoodAt, m_dwGoodBlocks[lane]);
        UpdateInfo(bytes + kBadAt, m_dwBadBlocks[lane]);
        if (static_cast<long>(page) == FreeListPage(block)) {
            UpdateInfo(bytes + kFreeCountAt, m_dwFreePairs[lane]);
            const std::uint32_t freeStart = m_dev_blocks - m_dwFreeBlockNum;
            std::size_t end = kFreeListAt;
            // The list stops where the main area does.
            for (std::uint32_t i = 0; i < m_dwFreePairs[lane] && end + kValueBytes <= m_mainarea_sz_bytes; ++i) {
                UpdateInfo(bytes + end, Entry(lane, static_cast<std::uint64_t>(freeStart) + 2 * i));
                end += kValueBytes;
            }
            freeFirst = kFreeCountAt / kSectorData;
            freeLast = (end - 1) / kSectorData;
        }
    } else {
        for (std::size_t i = 0; i < kDataCount; ++i) UpdateInfo(bytes + kOddDataAt + kValueBytes * i, Entry(lane, s + 2 * i));
    }
    // Odd pages code sector 0; even pages their fixed sectors inside the main
    // area and the free list's, lowest first (each code reads only its own
    // sector and spare slice; a partial last sector still comes last).
    const std::size_t mainSectors = m_mainarea_sz_bytes / kSectorData;
    auto coded = [&](std::size_t k) {
        if (!even) return k == 0;
        const bool fixed = k < mainSectors && std::find(std::begin(kEvenSectors), std::end(kEvenSectors), k) !=
                                                  std::end(kEvenSectors);
        return fixed || (freeFirst <= k && k <= freeLast);
    };
    const std::size_t last = std::max(mainSectors, freeLast);
    for (std::size_t k = 0; k <= last; ++k) {
        if (!coded(k)) continue;
        unsigned char* spare = bytes + m_mainarea_sz_bytes + kSpareSlice * k;
        if (spare + kSpareSlice > bytes + m_page_sz_bytes) continue;
        unsigned char in[kSectorData + kSpareCoded];
        std::memcpy(in, bytes + kSectorData * k, kSectorData);
        std::memcpy(in + kSectorData, spare, kSpareCoded);
        Ecc_13B_BCH(in, spare + kSpareCoded, static_cast<int>(sizeof in));
    }
}

int BBMgr_Skip_Partition_Table::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                            unsigned char** data, ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const std::uint32_t t = m_dwDevPartitionSt[1];
    if (block < t || block >= static_cast<std::uint64_t>(t) + kTableBlocks) return 0;
    if (block >= static_cast<std::uint64_t>(t) + 6 &&
        static_cast<long>(page / 2) >= 236 - 3 * static_cast<long>(m_pages_per_blk / 2))
        return 0;
    mode = DATA_MODE_PER_SOCKET;
    unsigned char* image = data[0];
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::memcpy(m_pPageBuf[lane], image, m_page_sz_bytes);
        PatchPage(lane, block, page, m_pPageBuf[lane]);
        data[lane] = m_pPageBuf[lane];
    }
    return 0;
}
