/*
 * Maps an image made of a code partition and a file system onto a device where the file system
 * starts at a fixed block, possibly later than in the image. The blocks between the code size and
 * the device start are padding that absorbs bad blocks in the code area. Initialize reads the
 * three settings, checks them and allocates one map per lane; MapLanes fills the maps from the
 * bad-block lists, and BlockNumTranslate reads them. PaddingShort tells whether a lane has more
 * bad blocks than the padding can take.
 */
#include "QualcommEfsBase.h"

#include <cstdio>
#include <vector>

#include "SchemeHostMem.h"

namespace {
const char* const kSrc = "bbm\\QualcommEfsBase";

// A map entry for a block the walk ran past the device with: not "no
// block", so translation can tell the two apart.
constexpr std::uint32_t kPastDevice = 0xFFFFFFFEu;
}  // namespace

QualcommEfsBase::~QualcommEfsBase()
{
    if (m_flashapi_p)
        for (auto& map : m_dwBlockMap) SchemeHostFree(m_flashapi_p, map);
}

void QualcommEfsBase::BadSetting(int line, const char* name) const
{
    char text[96];
    std::snprintf(text, sizeof text, "Unexpected setting for %s", name);
    m_flashapi_p->ExceptionThrow(553, line, kSrc, text);
    Raise(553, line, text);
}

void QualcommEfsBase::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    unsigned long v = 0;
    // A setting that is absent leaves the member at the value it already had, since v is copied
    // only on success.
    if (api->SettingValueGet(m_pszDeviceStartName, &v)) m_dwEFSDeviceStart = static_cast<std::uint32_t>(v);
    if (api->SettingValueGet(m_pszImageStartName, &v)) m_dwEFSImageStart = static_cast<std::uint32_t>(v);
    if (api->SettingValueGet(m_pszCodeSizeName, &v)) m_dwCodePartitionSize = static_cast<std::uint32_t>(v);
    if (m_dwEFSImageStart > m_dwEFSDeviceStart)
        api->ExceptionThrow(553, __LINE__, kSrc, "Device FS start is less than the Image FS start.");
    // A device FS start past the device would leave no file system, and a
    // code partition larger than the room below it would run into it.
    if (m_dwEFSDeviceStart >= m_dev_blocks) BadSetting(__LINE__, m_pszDeviceStartName);
    if (m_dwCodePartitionSize > m_dwEFSDeviceStart) BadSetting(__LINE__, m_pszCodeSizeName);
    // The checks above keep this unsigned difference from wrapping. A device start of 100 and a
    // code size of 80 leave 20 blocks of padding.
    m_dwPaddingBlocks = m_dwEFSDeviceStart - m_dwCodePartitionSize;

    for (auto& map : m_dwBlockMap)
        if (!map)
            map = SchemeHostAllocFilled<std::uint32_t>(api, static_cast<std::size_t>(m_dev_blocks) * 4, 0xFF, kSrc,
                                                       __LINE__);

    // The image's gap is never programmed.
    bool changed = false;
    // With a code size of 80 and an image start of 90, image blocks 80 to 89 are switched off.
    // When the image start is not above the code size the loop does nothing and no commit is sent.
    for (std::uint32_t b = m_dwCodePartitionSize; b < m_dwEFSImageStart; ++b) {
        api->BlockSelectSet(1, b, 0);
        changed = true;
    }
    if (changed) api->BlockSelectCommit();
}

// Each lane gets its own answer. An entry without a block, or a logical number past the device,
// falls back to the entry just before the image's file system; if that is empty too, kNoBlock is
// handed out without an error.
void QualcommEfsBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::uint32_t* map = m_dwBlockMap[s];
        std::uint32_t p = map && logical < m_dev_blocks ? map[logical] : kNoBlock;
        // An image FS start of 0 has no entry before it.
        if (p == kNoBlock && map && m_dwEFSImageStart != 0 && m_dwEFSImageStart <= m_dev_blocks)
            p = map[m_dwEFSImageStart - 1];
        // Only kPastDevice gets here from the maps, meaning good blocks ran out during the walk,
        // and that raises error 40.
        if (p != kNoBlock && p >= m_dev_blocks) Raise(40, __LINE__, nullptr);
        physical[s] = p;
    }
}

// The bound is inclusive, so a listed bad block equal to it counts too.
std::uint32_t QualcommEfsBase::ListedUpTo(int lane, std::uint32_t block) const
{
    std::uint32_t n = 0;
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t i = 0; i < listed; ++i)
        if (m_bad_blk_list[lane][i].bad_blk <= block) ++n;
    return n;
}

bool QualcommEfsBase::Listed(int lane, std::uint32_t block) const
{
    const std::uint32_t listed = ListedInList(lane);
    for (std::uint32_t i = 0; i < listed; ++i)
        if (m_bad_blk_list[lane][i].bad_blk == block) return true;
    return false;
}

bool QualcommEfsBase::PaddingShort(int lane, char* text, std::size_t size) const
{
    // The count includes the device start block itself. With 20 blocks of padding, 20 bad blocks
    // still pass and 21 are short; text is written only in the short case.
    if (ListedUpTo(lane, m_dwEFSDeviceStart) <= m_dwPaddingBlocks) return false;
    std::snprintf(text, size,
                  "There are too many bad blocks before the FS start on the device need:%d blocks of padding on "
                  "DUT%d \n",
                  static_cast<int>(m_dwPaddingBlocks), static_cast<int>(SocketNumChange(lane + 1)));
    return true;
}

void QualcommEfsBase::MapLanes(bool skipGap)
{
    const std::uint32_t blocks = NumBlocksProgGet();
    bool eraseChanged = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t* map = m_dwBlockMap[lane];
        if (!map) continue;
        // Flags by block number spare a list search at each step, and listed numbers outside the
        // device are dropped so that they cannot index past the vector.
        std::vector<bool> bad(m_dev_blocks, false);
        const std::uint32_t listed = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed; ++i)
            if (m_bad_blk_list[lane][i].bad_blk < m_dev_blocks) bad[m_bad_blk_list[lane][i].bad_blk] = true;
        std::uint64_t p = 0;
        // The next good block from p, as its map entry.
        auto next = [&]() -> std::uint32_t {
            while (p < m_dev_blocks && bad[p]) ++p;
            // The block is handed out and p moves on, so no two calls in one walk return the same
            // block. At the end of the device the marker comes back instead, and p stays put.
            return p < m_dev_blocks ? static_cast<std::uint32_t>(p++) : kPastDevice;
        };
        // Clearing first keeps entries of an earlier run from surviving where the loops below
        // write nothing.
        for (std::uint32_t k = 0; k < m_dev_blocks; ++k) map[k] = kNoBlock;
        std::uint32_t k = 0;
        // With block 1 bad, a code partition of three blocks maps 0, 1, 2 to 0, 2, 3.
        for (; k < m_dwCodePartitionSize && k < m_dev_blocks; ++k) map[k] = next();
        for (; k < m_dwEFSImageStart && k < m_dev_blocks; ++k) {
            // Without skipGap the gap entries stay kNoBlock, but k must still advance past them.
            if (!skipGap) continue;
            while (p < m_dwEFSDeviceStart && bad[p]) ++p;
            // Gap entries take the good padding blocks left after the code and must stop before
            // the device start, which belongs to the file system. When none are left, block k is
            // switched off in map 0; the call names no lane, so one lane running out is enough.
            if (p < m_dwEFSDeviceStart) {
                map[k] = static_cast<std::uint32_t>(p++);
            } else {
                m_flashapi_p->BlockSelectSet(0, k, 0);
                eraseChanged = true;
            }
        }
        // The walk restarts here, so bad blocks in the code area never shift the file system. With
        // an image start of 90 and a device start of 100, image block 90 goes to 100, or to 101 if
        // 100 is bad.
        p = m_dwEFSDeviceStart;
        for (k = m_dwEFSImageStart; k < blocks && k < m_dev_blocks; ++k) map[k] = next();
    }
    if (eraseChanged) m_flashapi_p->BlockSelectCommit();
}
