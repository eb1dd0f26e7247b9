/*
 * Gives each lane a map from image blocks to device blocks that steps over bad blocks within a
 * boot area and a file system. Initialize must run first: it sets both partitions and allocates
 * the maps, which BadBlocksReadNotify then fills through MapLane from the lanes' bad-block lists.
 * BlockNumTranslate only looks entries up, so its answers are those of the last detection, and
 * kNoBlock before it.
 */
#include "BBMgr_CorvithSkipType.h"

#include <cstdio>
#include <vector>

#include "BBSchemeRegistry.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_CorvithSkipType, 72, 0xCB, "Mixed style Multiple Partition")

namespace {
const char* const kSrc = "bbm\\BBMgr_CorvithSkipType";
const char* const kLengthName = "Corvith FileSystem Partition Length";
// Below this many spare file-system blocks the spare count is the limit.
constexpr std::uint32_t kSpareLimitBelow = 20;
}  // namespace

BBMgr_CorvithSkipType::~BBMgr_CorvithSkipType()
{
    dbgprintf("BBMgr_CorvithSkipType: dtor\n");
    if (m_flashapi_p)
        for (auto& map : m_map) SchemeHostFree(m_flashapi_p, map);
}

void BBMgr_CorvithSkipType::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    unsigned long length = 0;
    // Required: without it the file system's size is unknown.
    SFValueGetPrivate(kLengthName, &length, __LINE__, kSrc);
    // Tested in this form because the arithmetic is unsigned: with fewer than 8 blocks the
    // subtraction would wrap and let a huge length through.
    if (m_dev_blocks < kBootBlocks || length > m_dev_blocks - kBootBlocks) {
        char text[96];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kLengthName);
        api->ExceptionThrow(553, __LINE__, kSrc, text);
    }
    const std::uint32_t fsLength = static_cast<std::uint32_t>(length);
    const std::uint32_t spare = m_dev_blocks - kBootBlocks - fsLength;
    m_part[0] = {0, kBootBlocks - 1, kBootData, kBootBlocks - kBootData};
    // With 1024 blocks and a length of 1000, 1024 - 8 - 1000 leaves 16 spares, so the limit is 16.
    // A length of 900 leaves 116, and m_blk_bad_max applies.
    m_part[1] = {kBootBlocks, m_dev_blocks - 1, fsLength, spare < kSpareLimitBelow ? spare : m_blk_bad_max};

    const std::uint32_t inUpTo = fsLength + kBootData;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) api->BlockSelectSet(1, b, b < inUpTo ? 1 : 0);
    api->BlockSelectCommit();
    // The 0xFF fill makes each entry kNoBlock. Existing maps are kept if Initialize runs again.
    for (auto& map : m_map)
        if (!map)
            map = SchemeHostAllocFilled<std::uint32_t>(api, static_cast<std::size_t>(m_dev_blocks) * 4, 0xFF, kSrc,
                                                       __LINE__);
    if (m_dev_word_bits == 16)
        api->EvtLogPost("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                        "function under 16bit mode.\n");
}

bool BBMgr_CorvithSkipType::MapLane(int lane)
{
    std::uint32_t* map = m_map[lane];
    for (std::uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = kNoBlock;
    std::vector<bool> bad(m_dev_blocks, false);
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t i = 0; i < listed; ++i)
        if (m_bad_blk_list[lane][i].bad_blk < m_dev_blocks) bad[m_bad_blk_list[lane][i].bad_blk] = true;
    bool fits = true;
    // The boot pass has to come first, as it also writes entries 4 .. 7, which the file system
    // pass then replaces. With block 2 bad, image blocks 0 .. 3 go to 0, 1, 3, 4 and image block 4
    // to device block 8.
    for (int n = 0; n < 2; ++n) {
        const Partition& part = m_part[n];
        // The file system's image blocks follow the boot area's data.
        const std::uint32_t first = n == 0 ? part.start : part.start - kBootData;
        std::uint64_t p = part.start;
        for (std::uint32_t k = first; k <= part.end; ++k) {
            while (p < m_dev_blocks && bad[p]) ++p;
            // The file system pass has N-4 entries for N-8 blocks, so it ends here even without
            // bad blocks; its tail keeps kNoBlock.
            if (p >= m_dev_blocks) {
                // Blocks past the device get none; one that holds data
                // leaves the lane without room.
                if (k < first + part.length) fits = false;
                break;
            }
            map[k] = static_cast<std::uint32_t>(p++);
        }
    }
    return fits;
}

bool BBMgr_CorvithSkipType::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const int skt = static_cast<int>(SocketNumChange(lane + 1));
        int shortIn = -1;
        const std::uint32_t listed = ListedInList(lane);
        for (int n = 0; n < 2 && shortIn < 0; ++n) {
            std::uint32_t count = 0;
            for (std::uint32_t i = 0; i < listed; ++i) {
                const std::uint32_t b = m_bad_blk_list[lane][i].bad_blk;
                if (m_part[n].start <= b && b <= m_part[n].end) ++count;
            }
            if (count > m_part[n].limit) shortIn = n;
        }
        // MapLane stands first in the condition so that the map is rebuilt even for a lane already
        // found short. A misfit within both limits is possible when m_blk_bad_max exceeds the
        // spare count, and is put down to partition 1.
        if (!MapLane(lane) && shortIn < 0) shortIn = 1;
        if (shortIn < 0) continue;
        char text[96];
        std::snprintf(text, sizeof text, "Not enough blocks in partition %d on skt %d \n", shortIn, skt);
        if (ReportLane(lane, text)) noneLeft = true;
    }
    return noneLeft;
}

void BBMgr_CorvithSkipType::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        physical[s] = m_map[s] && logical < m_dev_blocks ? m_map[s][logical] : kNoBlock;
}

std::uint32_t BBMgr_CorvithSkipType::NumBlocksProgGet()
{
    return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

std::uint32_t BBMgr_CorvithSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }
