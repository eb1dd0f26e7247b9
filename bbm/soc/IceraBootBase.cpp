#include "IceraBootBase.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "IceraCodes.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

namespace {

// Header page fields (little-endian image).
constexpr std::uint32_t kChecksumAt = 0;
constexpr std::uint32_t kChecksummedFrom = 4;
constexpr std::uint32_t kChecksummedBytes = 56;   // bytes 4 .. 59
constexpr std::uint32_t kDevBlocksAt = 16;
constexpr std::uint32_t kCopyIndexAt = 20;
constexpr std::uint32_t kBootStartsAt = 24;
constexpr std::uint32_t kBootStarts = 4;           // always four, whatever the copy count
constexpr std::uint32_t kHeaderBytes = kChecksummedFrom + kChecksummedBytes;
static_assert(kBootStartsAt + 4 * kBootStarts <= kHeaderBytes);

const char* const kPartitionStart[] = {nullptr, "ICERA: Filesystem 2nd Partition Start Block",
                                       "ICERA: Filesystem 3rd Partition Start Block",
                                       "ICERA: Filesystem 4th Partition Start Block",
                                       "ICERA: Filesystem 5th Partition Start Block"};
const char* const kPartitionBlocks[] = {"ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
                                        "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
                                        "ICERA: Filesystem 5th Partition Blocks"};
constexpr const char* kHeaderCopies = "ICERA: Header Copies";

}  // namespace

IceraBootBase::IceraBootBase(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                             unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                             FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                             unsigned long die_img_start_addr, unsigned long die_end_addr,
                             unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                             unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                  die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size,
                  bb_mark_offset)
{
}

IceraBootBase::~IceraBootBase()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        SchemeHostFree(m_flashapi_p, m_header[lane]);
        SchemeHostFree(m_flashapi_p, m_bitmap[lane]);
        SchemeHostFree(m_flashapi_p, m_out[lane]);
    }
    SchemeHostFree(m_flashapi_p, m_BadBlockInfo_p);
}

std::uint32_t IceraBootBase::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t IceraBootBase::NumBlocksReadGet() { return NumBlocksProgGet(); }

void IceraBootBase::Initialize()
{
    dbgprintf("%s::Initialize ()\n", ClassName());
    dbgprintf("m_page_sz_bytes = %d, m_mainarea_sz_bytes = %d, m_spare_sz_bytes = %d\n",
              static_cast<int>(m_page_sz_bytes), static_cast<int>(m_mainarea_sz_bytes),
              static_cast<int>(m_spare_sz_bytes));
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    CheckPageShape();
    ReadSettings();
    SetUpPartitions();

    const std::uint64_t bootBlocks = std::uint64_t{m_dwBootCodeBlocks} * m_dwBootCodeCopies;
    if (m_dwImageFSStartBlock < m_dwNumHeaderCpy + bootBlocks)
        api->ExceptionThrow(553, __LINE__, SourceName(), "Filesystem start block error");
    m_dwSpareBootBlocks = static_cast<std::uint32_t>(m_dwImageFSStartBlock - m_dwNumHeaderCpy - bootBlocks);

    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        for (unsigned char** buf : {&m_header[lane], &m_bitmap[lane], &m_out[lane]})
            if (!*buf) *buf = static_cast<unsigned char*>(SchemeHostAlloc(api, m_page_sz_bytes, SourceName(), __LINE__));
    for (std::uint32_t b = m_dwImageFSStartBlock - m_dwSpareBootBlocks; b < m_dwImageFSStartBlock; ++b)
        api->BlockSelectSet(1, b, 0);
    const std::uint32_t x = NumBlocksProgGet();
    for (std::uint32_t b = m_dwImageFSStartBlock; b < x; ++b)
        if (FindFSPartition(b) < 0) api->BlockSelectSet(1, b, 0);

    // The user area from block 0 and the reserved area above it.
    const std::uint32_t ubaStart = 0;
    const std::uint32_t ubaSize = m_dev_blocks - m_blk_bad_max;
    const std::uint32_t rbaStart = ubaStart + ubaSize;
    const std::uint32_t rbaSize = m_blk_bad_max;
    if (m_img_blocks > m_dev_blocks) api->ExceptionThrow(553, __LINE__, SourceName(), "Image blks exceed device blks");
    if (rbaStart + rbaSize > m_dev_blocks)
        api->ExceptionThrow(553, __LINE__, SourceName(), "RBA area exceeds device size.");
    if (ubaStart + ubaSize > m_dev_blocks)
        api->ExceptionThrow(553, __LINE__, SourceName(), "UBA area exceeds device size.");
    if (rbaStart == ubaStart) api->ExceptionThrow(553, __LINE__, SourceName(), "UBA start block is in RBA area.");
    api->BlockSelectCommit();

    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<unsigned char*>(api->MemAlloc(m_dev_blocks));
        if (!m_BadBlockInfo_p) api->ExceptionThrow(32, __LINE__, SourceName(), "assert failed: m_BadBlockInfo_p");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }

    dbgprintf("%s:\n", ClassName());
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", static_cast<int>(m_dwNumHeaderCpy),
              static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
              static_cast<int>(m_dwImageFSStartBlock));
    for (int i = 0; i < kPartitions; ++i)
        if (m_fs[i].used)
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", i,
                      static_cast<int>(m_fs[i].start), static_cast<int>(m_fs[i].blocks),
                      static_cast<int>(m_fs[i].allowance));
}

void IceraBootBase::CheckPageShape()
{
    // Every chunk's code must lie in the spare area and the bitmap of all
    // blocks and the header fields in the main area; other layouts would
    // put them past the page.
    const std::uint32_t chunks = ChunkCount();
    const bool fits = chunks > 0 && std::uint64_t{kCodeStride} * chunks <= m_spare_sz_bytes &&
                      kCodeAt + ChunkCodeBytes() <= kCodeStride && (std::uint64_t{m_dev_blocks} + 7) / 8 <= m_mainarea_sz_bytes &&
                      kHeaderBytes <= m_mainarea_sz_bytes;
    if (!fits) m_flashapi_p->ExceptionThrow(552, __LINE__, SourceName(), "Not defined spare area.");
}

void IceraBootBase::ReadSettings()
{
    FlashProgAPI* api = m_flashapi_p;
    auto get = [api](const char* name, std::uint32_t& member, std::uint32_t preset) {
        unsigned long v = preset;
        api->SettingValueGet(name, &v);
        member = static_cast<std::uint32_t>(v);
    };
    get(kHeaderCopies, m_dwNumHeaderCpy, 4);
    get("ICERA: Boot Code Blocks", m_dwBootCodeBlocks, 1);
    get("ICERA: Boot Code Copies", m_dwBootCodeCopies, 4);
    get("ICERA: Filesystem Start Block", m_dwImageFSStartBlock, 16);
    get("ICERA: Max BB in Header Area", m_dwMaxBBallowedWithinHeaderArea, 0);
    // Without a header copy no bitmap is read back and an empty table would
    // pass for the devices' bad blocks.
    if (m_dwNumHeaderCpy == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Unexpected setting for %s", kHeaderCopies);
        api->ExceptionThrow(553, __LINE__, SourceName(), text);
    }
    if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1)
        api->ExceptionThrow(553, __LINE__, SourceName(), "Too many BB allowed in header area!");
}

void IceraBootBase::SetUpPartitions()
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t x = NumBlocksProgGet();
    for (int i = 0; i < kPartitions; ++i) {
        FsPartition& p = m_fs[i];
        p = FsPartition{};
        unsigned long v = 0;
        if (i == 0)
            p.start = m_dwImageFSStartBlock;
        else if (api->SettingValueGet(kPartitionStart[i], &v) && v > m_fs[i - 1].start && v < x)
            p.start = static_cast<std::uint32_t>(v);
        else
            p.start = x;
        const std::uint32_t rest = p.start < x ? x - p.start : 0;
        p.blocks = rest;
        if (api->SettingValueGet(kPartitionBlocks[i], &v) && v != 0 && v < rest) p.blocks = static_cast<std::uint32_t>(v);
        p.used = p.start < x && p.blocks > 0;
    }
    for (int i = 0; i < kPartitions; ++i) {
        FsPartition& p = m_fs[i];
        if (!p.used) continue;
        int next = -1;
        for (int j = i + 1; j < kPartitions && next < 0; ++j)
            if (m_fs[j].used && m_fs[j].start > p.start) next = j;
        if (next < 0) {
            p.allowance = m_blk_bad_max;
            continue;
        }
        const std::int64_t allowance = std::int64_t{m_fs[next].start} - (std::int64_t{p.start} + p.blocks);
        if (allowance < 0) {
            dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n", i,
                      static_cast<int>(p.start), static_cast<int>(p.blocks), static_cast<int>(allowance));
            dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", next, static_cast<int>(m_fs[next].start));
            api->ExceptionThrow(553, __LINE__, SourceName(), "FS partition settings overlapped!");
        }
        p.allowance = static_cast<std::uint32_t>(allowance);
    }
}

int IceraBootBase::FindFSPartition(unsigned long block) const
{
    for (int i = 0; i < kPartitions; ++i) {
        const FsPartition& p = m_fs[i];
        if (p.used && block >= p.start && block - p.start < p.blocks) return i;
    }
    return -1;
}

void IceraBootBase::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = logical;
    if (logical < m_dwNumHeaderCpy) return;
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, physical, m_dwNumHeaderCpy);
        return;
    }
    const int i = FindFSPartition(logical);
    BlockNumTranslate_Skip(logical, physical, i < 0 ? m_dwImageFSStartBlock : m_fs[i].start);
}

void IceraBootBase::BootBlockTranslate(std::uint64_t logical, unsigned long* physical)
{
    // A boot copy past any block number the rule can take is past the device.
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, SourceName(), nullptr);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = static_cast<unsigned long>(logical);
    BlockNumTranslate_Skip(static_cast<unsigned long>(logical), physical, m_dwNumHeaderCpy);
}

void IceraBootBase::BuildHeaderPage(std::uint8_t* page, const unsigned char* image, unsigned long block, int lane)
{
    std::memcpy(page, image, m_page_sz_bytes);
    PutLe32(page + kDevBlocksAt, m_dev_blocks);
    PutLe32(page + kCopyIndexAt, 0);
    page[kCopyIndexAt] = static_cast<std::uint8_t>(block);
    unsigned long starts[MAX_SOCKET_NUM];
    for (std::uint32_t k = 0; k < kBootStarts; ++k) {
        BootBlockTranslate(m_dwNumHeaderCpy + std::uint64_t{k} * m_dwBootCodeBlocks, starts);
        PutLe32(page + kBootStartsAt + 4 * k, static_cast<std::uint32_t>(starts[lane]));
    }
    PutExtraHeaderFields(page, lane);
    PutLe32(page + kChecksumAt, codes::CalculateChecksumI4(page + kChecksummedFrom, kChecksummedBytes));
}

void IceraBootBase::BuildBitmapPage(std::uint8_t* page, int lane) const
{
    std::memset(page, 0x00, m_mainarea_sz_bytes);
    std::memset(page + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
    const std::uint32_t n = ListedInList(lane);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t b = m_bad_blk_list[lane][k].bad_blk;
        if (b < m_dev_blocks) page[b / 8] |= static_cast<std::uint8_t>(1u << (b % 8));
    }
}

bool IceraBootBase::LaneLists(int lane, std::uint32_t block) const
{
    const std::uint32_t n = ListedInList(lane);
    for (std::uint32_t k = 0; k < n; ++k)
        if (m_bad_blk_list[lane][k].bad_blk == block) return true;
    return false;
}

int IceraBootBase::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                               ImagePageInfo& window)
{
    const int r = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= m_dwNumHeaderCpy) return r;
    if (page == kHeaderPage || page == kBitmapPage) {
        const unsigned char* image = data[0];
        mode = DATA_MODE_PER_SOCKET;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            unsigned char* src = page == kHeaderPage ? m_header[lane] : m_bitmap[lane];
            if (page == kHeaderPage)
                BuildHeaderPage(src, image, block, lane);
            else
                BuildBitmapPage(src, lane);
            unsigned char* out = m_out[lane];
            std::memcpy(out, src, m_page_sz_bytes);
            CodeChunks(out);
            BBMgr_SwapEndian(out, 0, nullptr, 0);
            data[lane] = out;
        }
    }
    // A header block that is bad in a lane stays unprogrammed there.
    if (m_dwMaxBBallowedWithinHeaderArea != 0)
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
            if (LaneLists(lane, static_cast<std::uint32_t>(block))) {
                mode = DATA_MODE_PER_SOCKET;
                data[lane] = nullptr;
            }
    return r;
}
